#include "modules/img/x_image_desc.h"

#include "modules/img/x_image_effect.h"

namespace {

const ClassIdentifierC kOpenGLDevice{0x00000000, 0x00002710};
const ClassIdentifierC kNoClass{0, 0};

}  // namespace

ModuleObjectC* XImageDescC::create() { return new XImageEffectC(); }
std::int32_t XImageDescC::get_class_type() { return CLASS_TYPE_EFFECT; }
ClassIdentifierC XImageDescC::get_class_id() { return kXImageClassId; }
SuperClassIdC XImageDescC::get_super_class_id() { return SuperClassIdC(SUPERCLASS_EFFECT); }
const char* XImageDescC::get_class_name() { return kXImageClassName; }
const char* XImageDescC::get_class_desc() { return "2D image layer"; }
const char* XImageDescC::get_author_text() { return "The Korvalin developers"; }
const char* XImageDescC::get_copyright_text() { return "Copyright (c) The Korvalin developers"; }
const char* XImageDescC::get_web_address() { return "https://korvalin.org/images"; }
const char* XImageDescC::get_help_locator() { return "res://imagehelp.html"; }
std::int32_t XImageDescC::get_extension_count() { return 0; }
const char* XImageDescC::get_extension(std::int32_t) { return nullptr; }
std::int32_t XImageDescC::get_needed_device_count() { return 1; }
const ClassIdentifierC* XImageDescC::get_needed_device(std::int32_t index) {
  return index == 0 ? &kOpenGLDevice : &kNoClass;
}
