#include "animation/chunk/chunk_loader.h"

#include <vector>

u32 ChunkLoaderC::read_string(std::string& out) {
  std::vector<char> buffer(kMaxChunkStringBuffer);
  const u32 result = read_string(buffer.data(), kMaxChunkStringBuffer);
  if (result == CHUNK_OK) {
    out.assign(buffer.data());
  }
  return result;
}
