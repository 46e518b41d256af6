#include "modules/image_common/image_importer_desc.h"

#include "modules/image_common/image_file_importer.h"
#include "modules/image_common/module_texts.h"

namespace {

// Textures are made with the OpenGL device driver.
const ClassIdentifierC kOpenGLDevice{0x00000000, 0x00002710};
const ClassIdentifierC kNoClass{0, 0};

}  // namespace

ImageImporterDescC::ImageImporterDescC(const ImageFormatC& format, const char* description,
                                       std::initializer_list<const char*> extensions)
    : format_(format), description_(description), extensions_(extensions) {}

ModuleObjectC* ImageImporterDescC::create() { return new ImageFileImporterC(format_); }
std::int32_t ImageImporterDescC::get_class_type() { return CLASS_TYPE_IMPORTER; }
ClassIdentifierC ImageImporterDescC::get_class_id() { return format_.get_class_id(); }
SuperClassIdC ImageImporterDescC::get_super_class_id() {
  return SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER);
}
const char* ImageImporterDescC::get_class_name() { return format_.class_name; }
const char* ImageImporterDescC::get_class_desc() { return description_; }
const char* ImageImporterDescC::get_author_text() { return kImageAuthorText; }
const char* ImageImporterDescC::get_copyright_text() { return kImageCopyrightText; }
const char* ImageImporterDescC::get_web_address() { return kImageWebAddress; }
const char* ImageImporterDescC::get_help_locator() { return "res://imagehelp.html"; }
std::int32_t ImageImporterDescC::get_extension_count() {
  return static_cast<std::int32_t>(extensions_.size());
}
const char* ImageImporterDescC::get_extension(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < extensions_.size()
             ? extensions_[static_cast<std::size_t>(index)]
             : nullptr;
}
std::int32_t ImageImporterDescC::get_needed_device_count() { return 1; }
const ClassIdentifierC* ImageImporterDescC::get_needed_device(std::int32_t index) {
  return index == 0 ? &kOpenGLDevice : &kNoClass;
}
