/*
 * Owns a read-only memory mapping of a whole file and releases it on close, reopening, move
 * assignment or destruction. An open object with a null view stands for an empty file, so is_open
 * and not the pointer tells success. The executable's mapping is one shared object built on first
 * use.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace korv {

// The members' default initialisers run first, so the assignment's close finds nothing to unmap.
MappedFileC::MappedFileC(MappedFileC&& other) noexcept { *this = std::move(other); }

MappedFileC& MappedFileC::operator=(MappedFileC&& other) noexcept {
  // Without this test a self-move would unmap the view before taking it over.
  if (this != &other) {
    close();
    // Emptying other leaves exactly one owner, so its destructor does not unmap the same view
    // again.
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    open_ = std::exchange(other.open_, false);
    error_ = std::move(other.error_);
  }
  return *this;
}

MappedFileC::~MappedFileC() { close(); }

// Safe to repeat, since the pointer is null after the first call. The error text stays, so a
// failure can still be read.
void MappedFileC::close() {
  if (data_ != nullptr) {
    munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

bool MappedFileC::open(const char* path) {
  close();
  error_.clear();
  if (path == nullptr) {
    error_ = "no file name";
    return false;
  }
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    error_ = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    error_ = std::string(path) + " is not a regular file";
    ::close(file);
    return false;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  // mmap refuses a length of zero, so an empty file skips it and keeps the null view.
  if (size > 0) {
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    if (view == MAP_FAILED) {
      // The message is built before the descriptor is closed, because closing could change errno.
      error_ = std::string("cannot map ") + path + ": " + std::strerror(errno);
      ::close(file);
      return false;
    }
    data_ = static_cast<const std::uint8_t*>(view);
  }
  ::close(file);
  // The mapping stays valid after its descriptor is closed, so only the pointer and size are kept.
  size_ = size;
  open_ = true;
  return true;
}

const MappedFileC& map_executable() {
  // /proc/self/exe names the file this process was started from even when its path
  // has since been renamed or replaced.
  static const MappedFileC executable = [] {
    MappedFileC file;
    file.open("/proc/self/exe");
    return file;
  }();
  return executable;
}

}  // namespace korv
