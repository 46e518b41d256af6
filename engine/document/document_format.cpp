/*
 * Turns class identifiers into text and to and from their stored form, and creates the objects
 * that records name. create_stored_object looks up the descriptor in the loader's registry and
 * checks its super class before creating anything, so callers can cast the result to the kind they
 * asked for.
 */
#include "engine/document/document_format.h"

#include <cstdio>

std::string class_id_text(const ClassIdentifierC& id) {
  // The text takes 25 characters and a terminator, so 32 bytes are enough.
  char text[32];
  std::snprintf(text, sizeof text, " (0x%08x, 0x%08x)", id.get_first(), id.get_second());
  return text;
}

u32 read_class_id(ChunkLoaderC* loader, ClassIdentifierC& id) {
  std::uint32_t halves[2] = {0, 0};
  const u32 result = loader->read(halves, sizeof halves);
  // On a failed read the caller's id keeps its old value.
  if (result == CHUNK_OK) {
    id = ClassIdentifierC(halves[0], halves[1]);
  }
  return result;
}

#include "animation/chunk/chunk_saver.h"
#include "engine/registry/class_registry.h"

u32 write_class_id(ChunkSaverC* saver, const ClassIdentifierC& id) {
  const std::uint32_t halves[2] = {id.get_first(), id.get_second()};
  return saver->write(halves, sizeof halves);
}

namespace {

bool is_of_kind(std::uint32_t super_class, StoredObjectKind kind) {
  switch (kind) {
    case StoredObjectKind::effect:
      return super_class == SUPERCLASS_EFFECT;
    case StoredObjectKind::importer:
      // Only the top byte decides: 0x02000010 masks to 0x02000000. Effects, in contrast, must
      // match the whole value.
      return (super_class & 0xff000000u) == SUPERCLASS_IMPORTER;
    case StoredObjectKind::device:
      return (super_class & 0xff000000u) == (SUPERCLASS_GRAPHICS_DEVICE & 0xff000000u);
  }
  return false;
}

}  // namespace

ModuleObjectC* create_stored_object(ChunkLoaderC* loader, const ClassIdentifierC& id,
                                    StoredObjectKind kind) {
  ClassRegistryC* registry = loader->get_class_registry();
  if (registry == nullptr) {
    return nullptr;
  }
  PluginClass::ClassDescC* desc = registry->find_classdesc(id);
  if (desc == nullptr || !is_of_kind(desc->get_super_class_id().get_id(), kind)) {
    return nullptr;
  }
  return desc->create();
}
