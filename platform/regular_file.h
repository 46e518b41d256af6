// Opening files that come from outside (documents, music, scene files, pictures, project
// texts) for reading. A file is opened without blocking and refused at once unless it is
// a regular file no larger than its format allows, so a FIFO without a writer, a device
// or a huge file gives one clear reason instead of a hang or a runaway allocation.
// Every reader of such files opens them here; read_regular_file reads one whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korv {

// The most bytes one kind of file may have, and the words that name the kind in a
// message ("a document", "music").
struct FileLimitC {
  std::uint64_t max_bytes;
  const char* kind;
};

// "1 GiB", "256 MiB", "3.5 GiB", "12 bytes": sizes in messages.
std::string byte_size_text(std::uint64_t bytes);

class RegularFileC {
 public:
  // What kept the last open or read from succeeding, for callers that answer each in
  // their own words (error() has the words to print).
  enum class FailureE { none, missing, folder, special, too_large, unreadable, changed };

  RegularFileC() = default;
  RegularFileC(const RegularFileC&) = delete;
  RegularFileC& operator=(const RegularFileC&) = delete;
  ~RegularFileC();

  // Opens path for reading. False with error() set when it cannot be opened, is not a
  // regular file ("not a regular file: a FIFO") or is larger than limit allows. A path
  // that names something else is refused before it is opened, so opening has no side
  // effect on a device; the check is repeated on what was opened.
  bool open(const char* path, const FileLimitC& limit);
  void close();

  bool is_open() const { return fd_ >= 0; }
  // The size when it was opened; reads never go past it.
  std::uint64_t size() const { return size_; }
  // Reads up to count bytes at offset: the number read (fewer only at the file's end),
  // or -1 with error() set.
  std::int64_t read_at(std::uint64_t offset, void* buffer, std::size_t count);
  // Reads exactly count bytes at offset; false with error() set when the file ended
  // before them (it was cut meanwhile) or a read failed.
  bool read_exactly(std::uint64_t offset, void* buffer, std::size_t count);
  // True when the file's size and modification and change times are still those it
  // had when it was opened, and it holds nothing past that size; otherwise error()
  // says that it changed while it was read.
  bool unchanged();

  // Hands the open descriptor to the caller, who closes it; this object is closed
  // afterwards. -1 when nothing is open.
  int release_descriptor();

  // Why the last call failed, without the path: callers name the file themselves.
  const std::string& error() const { return error_; }
  FailureE failure() const { return failure_; }

 private:
  bool fail(FailureE failure, std::string error);

  int fd_ = -1;
  FailureE failure_ = FailureE::none;
  std::uint64_t size_ = 0;
  // The file's state at open: size and times (seconds, nanoseconds).
  std::int64_t state_[5] = {};
  std::string error_;
};

// Reads the whole regular file at path into bytes (a std::string, std::vector<char> or
// std::vector<std::uint8_t>). False with error set (a reason without the path) when it
// cannot be opened or read, is not a regular file, is larger than limit allows, or
// changed while it was read; bytes is then empty.
template <class Bytes>
bool read_regular_file(const char* path, const FileLimitC& limit, Bytes& bytes,
                       std::string& error) {
  bytes.clear();
  RegularFileC file;
  if (!file.open(path, limit)) {
    error = file.error();
    return false;
  }
  // open() refused anything that does not fit in memory's sizes.
  bytes.resize(static_cast<std::size_t>(file.size()));
  if (!file.read_exactly(0, bytes.data(), bytes.size()) || !file.unchanged()) {
    error = file.error();
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace korv
