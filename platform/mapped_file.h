// Read-only views of whole files. The player reads its resource bundle in place from
// a mapping of its own executable (map_executable), so module images, the document and
// the music are never copied; tools and tests map other files the same way.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korv {

class MappedFileC {
 public:
  MappedFileC() = default;
  MappedFileC(const MappedFileC&) = delete;
  MappedFileC& operator=(const MappedFileC&) = delete;
  MappedFileC(MappedFileC&& other) noexcept;
  MappedFileC& operator=(MappedFileC&& other) noexcept;
  ~MappedFileC();

  // Maps the whole file at path read-only. False with error() set when it cannot be
  // opened or mapped; an empty file maps to an empty view.
  bool open(const char* path);
  void close();

  bool is_open() const { return open_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  const std::string& error() const { return error_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool open_ = false;
  std::string error_;
};

// The running executable, mapped read-only on the first call and kept until the process
// ends (the system refuses to write to a running executable, so the view stays whole).
// Not open, with error() set, when it cannot be mapped.
const MappedFileC& map_executable();

}  // namespace korv
