// Builds raw chunk documents byte by byte, including damaged ones that no writer
// would produce, for the chunk reader and writer tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

inline constexpr char kMagic[] = "VARNO|KORVALIN";
inline constexpr std::uint32_t kMagicLength = 14;

class ChunkBytes {
 public:
  ChunkBytes& magic() { return raw(kMagic, kMagicLength); }
  ChunkBytes& u32(std::uint32_t value) { return raw(&value, 4); }
  ChunkBytes& u16(std::uint16_t value) { return raw(&value, 2); }
  ChunkBytes& header(std::uint32_t id, std::uint32_t version, std::uint32_t size) {
    return u32(id).u32(version).u32(size);
  }
  // A whole chunk whose size is computed from its contents.
  ChunkBytes& chunk(std::uint32_t id, std::uint32_t version, const ChunkBytes& contents = {}) {
    header(id, version, static_cast<std::uint32_t>(12 + contents.bytes_.size()));
    return raw(contents.bytes_.data(), contents.bytes_.size());
  }
  ChunkBytes& text(const std::string& s) {
    u16(static_cast<std::uint16_t>(s.size()));
    return raw(s.data(), s.size());
  }
  ChunkBytes& fill(std::size_t count, std::uint8_t value = 0xAB) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
  }
  ChunkBytes& raw(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};
