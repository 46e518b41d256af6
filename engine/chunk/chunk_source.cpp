#include "engine/chunk/chunk_source.h"

#include <algorithm>
#include <limits>

bool FileChunkSourceC::open(const char* file_name, const korv::FileLimitC& limit) {
  // Positions in a chunk source are 32-bit.
  const korv::FileLimitC bounded{std::min<std::uint64_t>(limit.max_bytes,
                                                         std::numeric_limits<u32>::max()),
                                 limit.kind};
  if (!file_.open(file_name, bounded)) {
    return false;
  }
  size_ = static_cast<u32>(file_.size());
  buffer_ = std::make_unique<unsigned char[]>(kBufferSize);
  return true;
}

ChunkWindowC FileChunkSourceC::window_at(u32 position) {
  if (position >= size_) {
    return {};
  }
  // Never past the size taken at open, so positions stay within 32 bits even if the
  // file grows meanwhile.
  const u32 wanted = std::min(kBufferSize, size_ - position);
  const std::int64_t got = file_.read_at(position, buffer_.get(), wanted);
  return got > 0 ? ChunkWindowC{buffer_.get(), static_cast<u32>(got)} : ChunkWindowC{};
}
