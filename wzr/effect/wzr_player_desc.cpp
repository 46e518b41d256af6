#include "wzr/effect/wzr_player_desc.h"

#include "wzr/effect/wzr_player_effect.h"
#include "wzr/module_texts.h"

namespace {

const ClassIdentifierC kNoClass{0, 0};

}  // namespace

ModuleObjectC* WzrPlayerDescC::create() { return WzrPlayerEffectC::create_new(); }
std::int32_t WzrPlayerDescC::get_class_type() { return CLASS_TYPE_EFFECT; }
ClassIdentifierC WzrPlayerDescC::get_class_id() { return kWzrPlayerClassId; }
SuperClassIdC WzrPlayerDescC::get_super_class_id() { return SuperClassIdC(SUPERCLASS_EFFECT); }
const char* WzrPlayerDescC::get_class_name() { return "WZR Player"; }
const char* WzrPlayerDescC::get_class_desc() { return "WZR Player"; }
const char* WzrPlayerDescC::get_author_text() { return kWzrAuthorText; }
const char* WzrPlayerDescC::get_copyright_text() { return kWzrCopyrightText; }
const char* WzrPlayerDescC::get_web_address() { return kWzrWebAddress; }
const char* WzrPlayerDescC::get_help_locator() { return "res://enginehelp.html"; }
std::int32_t WzrPlayerDescC::get_extension_count() { return 0; }
const char* WzrPlayerDescC::get_extension(std::int32_t) { return nullptr; }
std::int32_t WzrPlayerDescC::get_needed_device_count() { return 1; }
const ClassIdentifierC* WzrPlayerDescC::get_needed_device(std::int32_t index) {
  return index == 0 ? &kWzrOpenGLDeviceClassId : &kNoClass;
}
