// The custom attributes an item kind reads, as one table per item: each entry names
// an attribute, the parameter type the kind accepts for it and the field its value
// goes to. bind finds the node's attributes by name (ignoring case) once they exist;
// evaluate reads, at the effect's time, every bound attribute whose type is the one
// the entry accepts into its field. An attribute that is missing or of another type
// leaves its field at the default or at the last value read.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "animation/math/color.h"

class FileHandleC;
class ParameterBaseC;
class SceneObjectC;

class ItemAttributesC {
 public:
  // The fields belong to the item that holds this table and outlive it.
  void add_int(const char* name, std::int32_t* field);
  // An integer attribute that switches something on when it is not 0.
  void add_flag(const char* name, bool* field);
  // An integer attribute kept as a float.
  void add_int_as_float(const char* name, float* field);
  void add_float(const char* name, float* field);
  void add_colour(const char* name, ColorC* field);
  // A file attribute: the handle in force at the time (not owned). Without a field
  // the kind reads the parameter itself when drawing (get_parameter).
  void add_file(const char* name, FileHandleC** field = nullptr);

  void bind(const SceneObjectC& node);
  void evaluate(const SceneObjectC& node, std::int32_t time) const;

  // The index bind found for an entry's attribute; -1 when unbound or not an entry.
  std::int32_t get_index(std::string_view name) const;
  // The node's bound attribute of an entry when it has the entry's type, else null.
  ParameterBaseC* get_parameter(const SceneObjectC& node, std::string_view name) const;

 private:
  // monostate: an entry whose parameter the kind reads itself.
  using Field = std::variant<std::monostate*, std::int32_t*, bool*, float*, ColorC*, FileHandleC**>;
  struct EntryC {
    const char* name;
    std::int32_t type;
    Field field;
    std::int32_t index = -1;
  };

  void add(const char* name, std::int32_t type, Field field);
  const EntryC* find_entry(std::string_view name) const;

  std::vector<EntryC> entries_;
};
