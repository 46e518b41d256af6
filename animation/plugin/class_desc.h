// The class descriptor a module hands out for each of its classes: it creates
// instances and reports identifiers, names and needs. One static instance per class
// lives in the module that implements the class; the registry never creates or
// destroys descriptors.
#pragma once

#include <cstdint>

#include "animation/plugin/class_id.h"

class ModuleObjectC;

namespace PluginClass {

class ClassDescC {
 public:
  virtual ~ClassDescC() = default;
  virtual ModuleObjectC* create() = 0;
  virtual std::int32_t get_class_type() = 0;
  virtual ClassIdentifierC get_class_id() = 0;
  virtual SuperClassIdC get_super_class_id() = 0;
  virtual const char* get_class_name() = 0;
  virtual const char* get_class_desc() = 0;
  virtual const char* get_author_text() = 0;
  virtual const char* get_copyright_text() = 0;
  virtual const char* get_web_address() = 0;
  virtual const char* get_help_locator() = 0;
  virtual std::int32_t get_extension_count() = 0;
  virtual const char* get_extension(std::int32_t index) = 0;
  virtual std::int32_t get_needed_device_count() = 0;
  virtual const ClassIdentifierC* get_needed_device(std::int32_t index) = 0;
};

}  // namespace PluginClass
