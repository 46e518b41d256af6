// The parameter types in one table: each type's number, its name, the controller type
// that animates it, its channel count and the chunk id of its own record. The
// parameters, the controller and the tools read the types from here.
#pragma once

#include "animation/keys/controller.h"
#include "animation/params/parameter_base.h"

struct ParamTypeInfo {
  i32 number;  // PARAM_TYPE_*
  const char* name;
  i32 controller_type;  // CONTROLLER_NONE for a type without animation
  int channels;         // floats a key holds; 0 for text and files
  u32 record_id;        // PARAM_CHUNK_* of the type's own record
};

inline constexpr ParamTypeInfo kParamTypes[] = {
    {PARAM_TYPE_INT, "int", CONTROLLER_INT, 1, PARAM_CHUNK_INT},
    {PARAM_TYPE_FLOAT, "float", CONTROLLER_FLOAT, 1, PARAM_CHUNK_FLOAT},
    {PARAM_TYPE_VECTOR2, "vector2", CONTROLLER_VECTOR2, 2, PARAM_CHUNK_VECTOR2},
    {PARAM_TYPE_VECTOR3, "vector3", CONTROLLER_VECTOR3, 3, PARAM_CHUNK_VECTOR3},
    {PARAM_TYPE_COLOR, "color", CONTROLLER_COLOR, 4, PARAM_CHUNK_COLOR},
    {PARAM_TYPE_TEXT, "text", CONTROLLER_NONE, 0, PARAM_CHUNK_TEXT},
    {PARAM_TYPE_FILE, "file", CONTROLLER_FILE, 0, PARAM_CHUNK_FILE},
};

// The row of a parameter type number, or null.
constexpr const ParamTypeInfo* find_param_type(i32 number) {
  for (const ParamTypeInfo& type : kParamTypes) {
    if (type.number == number) {
      return &type;
    }
  }
  return nullptr;
}

// The row whose values a controller type animates, or null (CONTROLLER_NONE is text's).
constexpr const ParamTypeInfo* find_controller_type(i32 controller_type) {
  for (const ParamTypeInfo& type : kParamTypes) {
    if (type.controller_type == controller_type) {
      return &type;
    }
  }
  return nullptr;
}
