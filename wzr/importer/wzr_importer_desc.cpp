#include "wzr/importer/wzr_importer_desc.h"

#include "wzr/importer/wzr_importer.h"
#include "wzr/module_texts.h"

namespace {

// The OpenGL device driver class the importer's scenes are drawn with.
const ClassIdentifierC kOpenGLDevice{0x00000000, 0x00002710};
const ClassIdentifierC kNoClass{0, 0};

}  // namespace

ModuleObjectC* WzrImporterDescC::create() { return new WzrImporterC(); }
std::int32_t WzrImporterDescC::get_class_type() { return CLASS_TYPE_IMPORTER; }
ClassIdentifierC WzrImporterDescC::get_class_id() { return kWzrImporterClassId; }
SuperClassIdC WzrImporterDescC::get_super_class_id() { return SuperClassIdC(SUPERCLASS_IMPORTER); }
const char* WzrImporterDescC::get_class_name() { return "WZR 3D Scene "; }
const char* WzrImporterDescC::get_class_desc() { return "Importer for WZR 3D scenes"; }
const char* WzrImporterDescC::get_author_text() { return kWzrAuthorText; }
const char* WzrImporterDescC::get_copyright_text() { return kWzrCopyrightText; }
const char* WzrImporterDescC::get_web_address() { return kWzrWebAddress; }
const char* WzrImporterDescC::get_help_locator() { return "res://wzrhelp.html"; }
std::int32_t WzrImporterDescC::get_extension_count() { return 1; }
const char* WzrImporterDescC::get_extension(std::int32_t index) {
  return index == 0 ? "wzr" : nullptr;
}
std::int32_t WzrImporterDescC::get_needed_device_count() { return 1; }
const ClassIdentifierC* WzrImporterDescC::get_needed_device(std::int32_t index) {
  return index == 0 ? &kOpenGLDevice : &kNoClass;
}
