// The bare chunk tree of any document, read straight from its bytes without creating
// objects: ids, versions, sizes and offsets, the leading fields of the records the
// document format defines (class identifiers and names, file record flags, scene and
// layer settings), and nested chunks found by their shape elsewhere. Works for
// documents whose classes are missing and for damaged ones (the tree stops where the
// bytes stop making sense, with a note).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "animation/plugin/class_id.h"
#include "tools/korv/json_stream.h"
#include "tools/korv/json_value.h"

struct ClassReferenceC {
  ClassIdentifierC id;
  std::string name;  // the class name stored with the first record naming it
  std::string kind;  // "file", "device" or "effect"
  std::uint32_t records = 0;
};

struct ChunkTreeC {
  bool magic_ok = false;
  JsonValueC chunks = JsonValueC::array();
  // Where the walk stopped early, and why; empty when every byte was accounted for.
  std::vector<std::string> problems;
  // Every class the document's file, device and effect records name, in first-seen order.
  std::vector<ClassReferenceC> classes;
};

// Without with_chunks, chunks stays empty: the classes and problems of a large document
// are found without holding a node for each of its chunks.
ChunkTreeC read_chunk_tree(std::span<const std::uint8_t> bytes, bool with_chunks = true);
// The chunks handed to out as items of its open list, one at a time (tree.chunks
// stays empty).
ChunkTreeC read_chunk_tree(std::span<const std::uint8_t> bytes, JsonSinkC& out);
