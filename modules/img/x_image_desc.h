// The class descriptor of the "X-Image" effect, handed out by the img module.
#pragma once

#include "animation/plugin/class_desc.h"

class XImageDescC : public PluginClass::ClassDescC {
 public:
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
};
