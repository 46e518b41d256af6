/*
 * Fills in one descriptor with the driver's identity and a function that makes a new device at
 * each call, and hands out its address; callers share that single object and must not delete it.
 */
#include "gldevice/opengl_device_desc.h"

#include "animation/plugin/fixed_class_desc.h"
#include "gldevice/opengl_device.h"

namespace {

PluginClass::FixedClassDescC device_desc({
    .create = []() -> ModuleObjectC* { return new OpenGLDeviceC(); },
    .class_type = CLASS_TYPE_DEVICE,
    .class_id = &kOpenGLDeviceClassId,
    .super_class = SUPERCLASS_GRAPHICS_DEVICE,
    .class_name = "OpenGL Device Driver",
    .class_desc = "OpenGL Device Driver",
    .author_text = "The Korvalin developers",
    .copyright_text = "Copyright the Korvalin developers",
    .web_address = "https://korvalin.example/",
    .help_locator = "res://OpenGLDeviceHelp.html",
});

}  // namespace

PluginClass::ClassDescC* opengl_device_class_desc() { return &device_desc; }
