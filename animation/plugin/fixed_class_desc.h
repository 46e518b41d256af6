// A class descriptor whose answers are constants. A module describes each of its
// classes with one ClassDescription record, and FixedClassDescC answers the
// descriptor's operations from it:
//
//   XImageDescC::XImageDescC()
//       : FixedClassDescC({.create = [] () -> ModuleObjectC* { return new XImageEffectC(); },
//                          .class_type = CLASS_TYPE_EFFECT, ...}) {}
//
// A descriptor whose objects need something of their owner overrides create().
#pragma once

#include <cstdint>
#include <span>

#include "animation/plugin/class_desc.h"

namespace PluginClass {

struct ClassDescription {
  ModuleObjectC* (*create)();
  std::int32_t class_type;
  // Pointers to the identifiers' own constants: the record may be made before they
  // are, during a module's static initialisation.
  const ClassIdentifierC* class_id;
  std::uint32_t super_class;
  const char* class_name;
  const char* class_desc;
  const char* author_text;
  const char* copyright_text;
  const char* web_address;
  const char* help_locator;
  // The file name extensions the class imports, without the dot.
  std::span<const char* const> extensions = {};
  std::span<const ClassIdentifierC* const> needed_devices = {};
};

class FixedClassDescC : public ClassDescC {
 public:
  explicit FixedClassDescC(const ClassDescription& description) : description_(description) {}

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
  // Null past the last extension.
  const char* get_extension(std::int32_t index) override;
  std::int32_t get_needed_device_count() override;
  // The (0, 0) identifier past the last device.
  const ClassIdentifierC* get_needed_device(std::int32_t index) override;

 private:
  ClassDescription description_;
};

}  // namespace PluginClass
