#include "wzr/effect/wzr_player_desc.h"

#include <utility>

#include "animation/device/graphics_device.h"
#include "wzr/effect/wzr_player_effect.h"
#include "wzr/module_texts.h"

namespace {

// The OpenGL device driver the effect draws with.
const ClassIdentifierC* const kNeededDevices[] = {&kOpenGLDeviceClassId};

}  // namespace

WzrPlayerDescC::WzrPlayerDescC() : WzrPlayerDescC(make_wzr_module_state()) {}

// create() below makes the effects, with the module's state; the record's create is for
// descriptors that need nothing of their owner.
WzrPlayerDescC::WzrPlayerDescC(WzrModuleStatePtr state)
    : FixedClassDescC({
          .create = []() -> ModuleObjectC* { return nullptr; },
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
      }),
      state_(std::move(state)) {}

ModuleObjectC* WzrPlayerDescC::create() { return WzrPlayerEffectC::create_new(state_); }
