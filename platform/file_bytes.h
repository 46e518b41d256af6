// A whole regular file read into memory of its own, for a reader that walks it in one
// pass (the scene text reader). Large files go into memory asked to be backed by huge
// pages: a 100 MB scene then costs the kernel tens of page faults instead of tens of
// thousands, and the walk through it far fewer address-translation misses. The bytes
// are copied with read(), never mapped, so a file cut short by another program
// meanwhile cannot fault the process; a file that changed while it was read is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

namespace korv {

class FileBytesC {
 public:
  FileBytesC() = default;
  FileBytesC(const FileBytesC&) = delete;
  FileBytesC& operator=(const FileBytesC&) = delete;
  ~FileBytesC();

  // Reads the file at path. False with error() set (a reason without the path) when it
  // cannot be opened or read, is not a regular file, is larger than limit allows, or
  // changed (size or modification time) while it was read.
  bool read(const char* path, const FileLimitC& limit);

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

}  // namespace korv
