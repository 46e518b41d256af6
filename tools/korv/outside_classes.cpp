/*
 * Looks classes up by identifier in a fixed table. The png2 and jp2 entries share their first
 * number, so only the second tells them apart.
 */
#include "tools/korv/outside_classes.h"

namespace {

constexpr OutsideClassC kOutsideClasses[] = {
    {"img", "X-Image", 0x18da039d, 0xa74b471f, SUPERCLASS_EFFECT},
    {"png2", "PNG Image", 0x12c4aa04, 0xea423b32, SUPERCLASS_IMAGE_IMPORTER},
    {"jp2", "JPG Image", 0x12c4aa04, 0xea423b33, SUPERCLASS_IMAGE_IMPORTER},
};

}  // namespace

std::span<const OutsideClassC> outside_classes() { return kOutsideClasses; }

// The result points into the static table, so it stays valid and is not to be freed.
const OutsideClassC* find_outside_class(const ClassIdentifierC& id) {
  for (const OutsideClassC& entry : kOutsideClasses) {
    if (entry.get_class_id() == id) {
      return &entry;
    }
  }
  return nullptr;
}
