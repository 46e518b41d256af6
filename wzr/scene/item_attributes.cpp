/*
 * Connects named node attributes to plain fields through a table of entries. The add functions
 * fill the table, bind stores each attribute's index, and evaluate uses those indexes to copy
 * values into the fields. The parameter type says what is read, while the pointer type held in the
 * variant says how it is converted.
 */
#include "wzr/scene/item_attributes.h"

#include <type_traits>

#include "animation/params/parameter_base.h"
#include "wzr/scene/scene_object.h"

void ItemAttributesC::add(const char* name, std::int32_t type, Field field) {
  // Only the name's pointer is kept, so the text must outlive the table, as a string literal does.
  // The index stays -1 until bind runs.
  entries_.push_back(EntryC{name, type, field});
}

void ItemAttributesC::add_int(const char* name, std::int32_t* field) {
  add(name, PARAM_TYPE_INT, field);
}
void ItemAttributesC::add_flag(const char* name, bool* field) { add(name, PARAM_TYPE_INT, field); }
void ItemAttributesC::add_int_as_float(const char* name, float* field) {
  add(name, PARAM_TYPE_INT, field);
}
void ItemAttributesC::add_float(const char* name, float* field) {
  add(name, PARAM_TYPE_FLOAT, field);
}
void ItemAttributesC::add_colour(const char* name, ColorC* field) {
  add(name, PARAM_TYPE_COLOR, field);
}
void ItemAttributesC::add_file(const char* name, FileHandleC** field) {
  // A missing field is stored as a monostate pointer, so evaluate skips the entry instead of
  // writing through a null handle pointer.
  add(name, PARAM_TYPE_FILE, field != nullptr ? Field(field) : Field(static_cast<std::monostate*>(nullptr)));
}

void ItemAttributesC::bind(const SceneObjectC& node) {
  // Indexes are looked up once here, not at each evaluation, so bind must run again if the node's
  // attributes change position.
  for (EntryC& entry : entries_) {
    entry.index = node.find_custom_attribute(entry.name);
  }
}

void ItemAttributesC::evaluate(const SceneObjectC& node, std::int32_t time) const {
  for (const EntryC& entry : entries_) {
    if (entry.index < 0) {
      continue;
    }
    // Each reader checks the attribute's type and leaves the field alone on a mismatch.
    std::visit(
        [&](auto* field) {
          using T = std::remove_pointer_t<decltype(field)>;
          if constexpr (std::is_same_v<T, bool>) {
            // Read into a temporary first, so a failed read leaves the flag alone; 2 and -1 both
            // switch it on.
            std::int32_t value = 0;
            if (node.read_attribute(entry.index, time, value)) {
              *field = value != 0;
            }
          } else if constexpr (std::is_same_v<T, float>) {
            std::int32_t whole = 0;
            // Float fields serve two kinds of entry: add_float reads straight into the field,
            // while add_int_as_float reads an integer and converts it, 7 becoming 7.0.
            if (entry.type == PARAM_TYPE_FLOAT) {
              node.read_attribute(entry.index, time, *field);
            } else if (node.read_attribute(entry.index, time, whole)) {
              *field = static_cast<float>(whole);
            }
          } else if constexpr (!std::is_same_v<T, std::monostate>) {
            node.read_attribute(entry.index, time, *field);
          }
        },
        entry.field);
  }
}

// Names are compared exactly, case included, so callers must spell them as they were added.
const ItemAttributesC::EntryC* ItemAttributesC::find_entry(std::string_view name) const {
  for (const EntryC& entry : entries_) {
    if (name == entry.name) {
      return &entry;
    }
  }
  return nullptr;
}

std::int32_t ItemAttributesC::get_index(std::string_view name) const {
  const EntryC* entry = find_entry(name);
  return entry != nullptr ? entry->index : -1;
}

ParameterBaseC* ItemAttributesC::get_parameter(const SceneObjectC& node,
                                               std::string_view name) const {
  const EntryC* entry = find_entry(name);
  if (entry == nullptr || entry->index < 0) {
    return nullptr;
  }
  ParameterBaseC* parameter = node.get_attrib(entry->index);
  // bind matches by name alone, so the type is checked here before a caller may treat the
  // parameter as the entry's kind.
  return parameter != nullptr && parameter->get_type() == entry->type ? parameter : nullptr;
}
