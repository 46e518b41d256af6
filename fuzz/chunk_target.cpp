// Walks the whole chunk tree of a document's bytes through the memory reader the
// player uses, touching every operation a stored object may call.
#include <array>
#include <string>

#include "engine/chunk/memory_chunk_loader.h"
#include "engine/document/document_format.h"
#include "fuzz/fuzz_targets.h"

namespace {

// Deeper trees are real in no document; the bound keeps this walker's own stack small.
constexpr int kMaxWalkDepth = 200;

void walk_level(MemoryChunkLoaderC& loader, int depth) {
  std::array<unsigned char, 64> head{};
  while (loader.open_chunk() == CHUNK_OK) {
    (void)loader.get_chunk_id();
    (void)loader.get_chunk_version();
    (void)loader.get_chunk_depth();
    (void)loader.get_position();
    const u32 size = loader.get_chunk_size();
    switch ((size + static_cast<u32>(depth)) % 3) {
      case 0: {
        std::string text;
        (void)loader.read_string(text);
        break;
      }
      case 1: {
        char name[kNameBufferSize];
        (void)loader.read_string(name, sizeof name);
        break;
      }
      default:
        (void)loader.read(head.data(), static_cast<u32>(head.size()));
        break;
    }
    if (depth < kMaxWalkDepth) {
      walk_level(loader, depth + 1);
    }
    if (loader.close_chunk() != CHUNK_OK) {
      break;
    }
  }
  (void)loader.get_status();
}

}  // namespace

int fuzz_chunk(const std::uint8_t* data, std::size_t size) {
  MemoryChunkLoaderC loader(nullptr);
  if (loader.open_memory(data, static_cast<u32>(size), kDocumentMagic, kDocumentMagicLength) !=
      CHUNK_OK) {
    return 0;
  }
  walk_level(loader, 0);
  loader.close();
  return 0;
}
