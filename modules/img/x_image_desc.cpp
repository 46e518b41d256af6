/*
 * Registers the effect with the plugin system: one fixed record holds its identity, texts and
 * needed device, and a creator function makes the instances.
 */
#include "modules/img/x_image_desc.h"

#include "animation/device/graphics_device.h"
#include "modules/img/x_image_effect.h"

namespace {

// The OpenGL device driver the effect draws with.
const ClassIdentifierC* const kNeededDevices[] = {&kOpenGLDeviceClassId};

}  // namespace

// The descriptor keeps no pointer to what create returns, so each call yields a new, independent
// effect that the caller takes over.
XImageDescC::XImageDescC()
    : FixedClassDescC({
          .create = []() -> ModuleObjectC* { return new XImageEffectC(); },
          .class_type = CLASS_TYPE_EFFECT,
          .class_id = &kXImageClassId,
          .super_class = SUPERCLASS_EFFECT,
          .class_name = kXImageClassName,
          .class_desc = "2D image layer",
          .author_text = "The Korvalin developers",
          .copyright_text = "Copyright (c) The Korvalin developers",
          .web_address = "https://korvalin.org/images",
          .help_locator = "res://imagehelp.html",
          .needed_devices = kNeededDevices,
      }) {}
