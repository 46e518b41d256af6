// A class and its descriptor for the registry's test modules: every descriptor answers
// its name and identifier and creates plain objects.
#pragma once

#include "animation/object/module_object.h"
#include "animation/plugin/class_desc.h"

class TestObjectC : public ModuleObjectC {
 public:
  ModuleObjectC* create() override { return new TestObjectC(); }
};

// The name is kept as a pointer and not copied, so it must outlive the descriptor; the modules
// pass string literals and keep their descriptors in static variables.
class TestClassDescC : public PluginClass::ClassDescC {
 public:
  TestClassDescC(const char* name, ClassIdentifierC id) : name_(name), id_(id) {}

  // This code is built into the module that includes the header, so the new object comes from the
  // module whose descriptor was asked. The caller has to release it.
  ModuleObjectC* create() override { return new TestObjectC(); }
  std::int32_t get_class_type() override { return CLASS_TYPE_EFFECT; }
  ClassIdentifierC get_class_id() override { return id_; }
  SuperClassIdC get_super_class_id() override { return SuperClassIdC(SUPERCLASS_EFFECT); }
  const char* get_class_name() override { return name_; }
  const char* get_class_desc() override { return name_; }
  const char* get_author_text() override { return "Korvalin tests"; }
  const char* get_copyright_text() override { return ""; }
  const char* get_web_address() override { return ""; }
  const char* get_help_locator() override { return ""; }
  // Both counts are 0, so no index is valid and the getters that go with them answer null whatever
  // they are given.
  std::int32_t get_extension_count() override { return 0; }
  const char* get_extension(std::int32_t) override { return nullptr; }
  std::int32_t get_needed_device_count() override { return 0; }
  const ClassIdentifierC* get_needed_device(std::int32_t) override { return nullptr; }

 private:
  const char* name_;
  ClassIdentifierC id_;
};
