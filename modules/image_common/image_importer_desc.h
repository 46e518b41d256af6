// The class descriptor of an image importer class: made from its ImageFormatC and the
// file extensions an editing host offers it for.
#pragma once

#include <initializer_list>
#include <vector>

#include "animation/plugin/class_desc.h"
#include "modules/image_common/image_format.h"

class ImageImporterDescC : public PluginClass::ClassDescC {
 public:
  ImageImporterDescC(const ImageFormatC& format, const char* description,
                     std::initializer_list<const char*> extensions);

  ModuleObjectC* create() override;
  std::int32_t get_class_type() override;
  ClassIdentifierC get_class_id() override;
  SuperClassIdC get_super_class_id() override;
  const char* get_class_name() override;
  const char* get_class_desc() override;
  const char* get_author_text() override;
  const char* get_copyright_text() override;
  const char* get_web_address() override;
  const char* get_help_locator() override;
  std::int32_t get_extension_count() override;
  const char* get_extension(std::int32_t index) override;
  std::int32_t get_needed_device_count() override;
  const ClassIdentifierC* get_needed_device(std::int32_t index) override;

 private:
  const ImageFormatC& format_;
  const char* description_;
  std::vector<const char*> extensions_;
};
