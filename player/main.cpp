// demo: plays the production it carries (or the loose files beside it) once, then
// exits. The start-up sequence lives in the player library (startup/demo_main.cpp);
// this file adds what only the executable has: main and the plug-in entry points that
// describe its built-in device driver class.
#include "animation/plugin/plugin_export.h"
#include "gldevice/opengl_device_desc.h"
#include "player/startup/demo_main.h"

KORV_PLUGIN_EXPORTS(KORV_OPENGL_DEVICE_MODULE_TEXT, opengl_device_class_desc())

int main(int argc, char** argv) { return demo_main(argc, argv); }
