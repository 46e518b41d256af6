// The classes documents use that come from the outside image modules (img, png2, jp2):
// known to the toolbox by identifier, name and module so that korv dump can say which
// module a missing class lives in, even when that module is not loaded.
#pragma once

#include <cstdint>
#include <span>

#include "animation/plugin/class_id.h"

struct OutsideClassC {
  const char* module;      // logical module name; the file is module + ".so"
  const char* class_name;  // as the module's descriptor reports it
  std::uint32_t first;
  std::uint32_t second;
  std::uint32_t super_class;

  ClassIdentifierC get_class_id() const { return {first, second}; }
};

// "X-Image" (img), "PNG Image" (png2), "JPG Image" (jp2).
std::span<const OutsideClassC> outside_classes();

// The entry for id, or null when id is not one of them.
const OutsideClassC* find_outside_class(const ClassIdentifierC& id);
