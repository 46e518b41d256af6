/*
 * Answers each descriptor query from the stored ClassDescription, without changing it. Creation
 * goes through the record's function pointer, texts are handed back as the pointers it holds, and
 * the two indexed lists share one bounds check.
 */
#include "animation/plugin/fixed_class_desc.h"

namespace PluginClass {

namespace {

// Has static storage because get_needed_device hands out its address, so a bad index yields a
// readable identifier, not null.
const ClassIdentifierC kNoClass{0, 0};

template <typename T>
bool in_range(std::span<T> items, std::int32_t index) {
  // With two items, 0 and 1 pass while -1 and 2 fail; an empty span accepts no index.
  return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

}  // namespace

ModuleObjectC* FixedClassDescC::create() { return description_.create(); }
std::int32_t FixedClassDescC::get_class_type() { return description_.class_type; }
// The identifier is read through the pointer at call time, so it must be non-null and already
// constructed by then.
ClassIdentifierC FixedClassDescC::get_class_id() { return *description_.class_id; }
SuperClassIdC FixedClassDescC::get_super_class_id() { return SuperClassIdC(description_.super_class); }
const char* FixedClassDescC::get_class_name() { return description_.class_name; }
const char* FixedClassDescC::get_class_desc() { return description_.class_desc; }
const char* FixedClassDescC::get_author_text() { return description_.author_text; }
const char* FixedClassDescC::get_copyright_text() { return description_.copyright_text; }
const char* FixedClassDescC::get_web_address() { return description_.web_address; }
const char* FixedClassDescC::get_help_locator() { return description_.help_locator; }

std::int32_t FixedClassDescC::get_extension_count() {
  return static_cast<std::int32_t>(description_.extensions.size());
}

const char* FixedClassDescC::get_extension(std::int32_t index) {
  return in_range(description_.extensions, index)
             ? description_.extensions[static_cast<std::size_t>(index)]
             : nullptr;
}

std::int32_t FixedClassDescC::get_needed_device_count() {
  return static_cast<std::int32_t>(description_.needed_devices.size());
}

const ClassIdentifierC* FixedClassDescC::get_needed_device(std::int32_t index) {
  return in_range(description_.needed_devices, index)
             ? description_.needed_devices[static_cast<std::size_t>(index)]
             : &kNoClass;
}

}  // namespace PluginClass
