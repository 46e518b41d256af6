#include "wzr/scene/item_attributes.h"

#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "wzr/scene/scene_object.h"

namespace {

// Nodes carry no custom attributes yet: nothing binds.
std::int32_t find_attribute(const SceneObjectC&, const char*) { return -1; }

ParameterBaseC* attribute_at(const SceneObjectC&, std::int32_t) { return nullptr; }

}  // namespace

void ItemAttributesC::add(const char* name, std::int32_t type, Field field) {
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
  add(name, PARAM_TYPE_FILE, field != nullptr ? Field(field) : Field());
}

void ItemAttributesC::bind(const SceneObjectC& node) {
  for (EntryC& entry : entries_) {
    entry.index = find_attribute(node, entry.name);
  }
}

ParameterBaseC* ItemAttributesC::typed_parameter(const SceneObjectC& node,
                                                 const EntryC& entry) const {
  if (entry.index < 0) {
    return nullptr;
  }
  ParameterBaseC* parameter = attribute_at(node, entry.index);
  return parameter != nullptr && parameter->get_type() == entry.type ? parameter : nullptr;
}

void ItemAttributesC::evaluate(const SceneObjectC& node, std::int32_t time) const {
  for (const EntryC& entry : entries_) {
    ParameterBaseC* parameter = typed_parameter(node, entry);
    if (parameter == nullptr) {
      continue;
    }
    if (auto* integer = dynamic_cast<IntParamC*>(parameter)) {
      std::int32_t value = 0;
      integer->get_val(time, &value);
      if (auto* const* field = std::get_if<std::int32_t*>(&entry.field)) {
        **field = value;
      } else if (auto* const* flag = std::get_if<bool*>(&entry.field)) {
        **flag = value != 0;
      } else if (auto* const* number = std::get_if<float*>(&entry.field)) {
        **number = static_cast<float>(value);
      }
    } else if (auto* real = dynamic_cast<FloatParamC*>(parameter)) {
      if (auto* const* field = std::get_if<float*>(&entry.field)) {
        real->get_val(time, **field);
      }
    } else if (auto* colour = dynamic_cast<ColorParamC*>(parameter)) {
      if (auto* const* field = std::get_if<ColorC*>(&entry.field)) {
        colour->get_val(time, **field);
      }
    } else if (auto* file = dynamic_cast<FileParamC*>(parameter)) {
      if (auto* const* field = std::get_if<FileHandleC**>(&entry.field)) {
        **field = file->get_file(time);
      }
    }
  }
}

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
  return entry != nullptr ? typed_parameter(node, *entry) : nullptr;
}
