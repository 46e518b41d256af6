// A whole file read into memory of its own, for the scene reader to walk in one pass.
// Large files go into memory asked to be backed by huge pages: a 100 MB scene then
// costs the kernel tens of page faults instead of tens of thousands, and the walk
// through it far fewer address-translation misses. The bytes are copied with read(),
// never mapped, so a file cut short by another program meanwhile cannot fault the
// process; a file that changed while it was read is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class FileBytesC {
 public:
  // Files larger than this are refused rather than read (a device or a pipe that never
  // ends would otherwise take all memory).
  static constexpr std::size_t kMaxBytes = std::size_t{2} << 30;

  FileBytesC() = default;
  FileBytesC(const FileBytesC&) = delete;
  FileBytesC& operator=(const FileBytesC&) = delete;
  ~FileBytesC();

  // Reads the file at path. False with error() set when it cannot be opened or read,
  // is larger than kMaxBytes, or changed (size or modification time) while it was read.
  bool read(const char* path);

  std::string_view bytes() const { return {data_, size_}; }
  const std::string& error() const { return error_; }

 private:
  bool reserve(std::size_t capacity);
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::string error_;
};
