#include "animation/chunk/chunk_loader.h"

#include <cstdint>
#include <utility>

// Reads the length and the characters straight into out: no 64 KB buffer per name.
u32 ChunkLoaderC::read_string(std::string& out) {
  std::uint16_t length = 0;
  u32 result = read(&length, sizeof length);
  if (result != CHUNK_OK) {
    return result;
  }
  std::string text(length, '\0');
  if (length > 0) {
    result = read(text.data(), length);
    if (result != CHUNK_OK) {
      return result;
    }
  }
  // The characters end at the first zero, as the buffer form stores them.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  out = std::move(text);
  return CHUNK_OK;
}
