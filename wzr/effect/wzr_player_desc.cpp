#include "wzr/effect/wzr_player_desc.h"

#include "animation/device/graphics_device.h"
#include "wzr/effect/wzr_player_effect.h"
#include "wzr/module_texts.h"

namespace {

// The OpenGL device driver the effect draws with.
const ClassIdentifierC* const kNeededDevices[] = {&kOpenGLDeviceClassId};

}  // namespace

WzrPlayerDescC::WzrPlayerDescC()
    : FixedClassDescC({
          .create = []() -> ModuleObjectC* { return WzrPlayerEffectC::create_new(); },
          .class_type = CLASS_TYPE_EFFECT,
          .class_id = &kWzrPlayerClassId,
          .super_class = SUPERCLASS_EFFECT,
          .class_name = "WZR Player",
          .class_desc = "WZR Player",
          .author_text = kWzrAuthorText,
          .copyright_text = kWzrCopyrightText,
          .web_address = kWzrWebAddress,
          .help_locator = "res://enginehelp.html",
          .needed_devices = kNeededDevices,
      }) {}
