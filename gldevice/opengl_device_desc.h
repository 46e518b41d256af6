// The class descriptor of the OpenGL device driver, a process-wide object from static
// initialisation to exit. The player registers it and exports it as its module's only
// class: KORV_PLUGIN_EXPORTS(KORV_OPENGL_DEVICE_MODULE_TEXT, opengl_device_class_desc()).
#pragma once

#include "animation/plugin/class_desc.h"

#define KORV_OPENGL_DEVICE_MODULE_TEXT \
  "Korvalin player - OpenGL Device Driver (0, 10000) - by the Korvalin developers"

PluginClass::ClassDescC* opengl_device_class_desc();
