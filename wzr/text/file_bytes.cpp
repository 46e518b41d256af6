#include "wzr/text/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;
// What an unknown size (a pipe) or a file that grew since it was measured is read in.
constexpr std::size_t kStep = std::size_t{1} << 20;

bool same_file_state(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

class FileDescriptorC {
 public:
  explicit FileDescriptorC(int fd) : fd_(fd) {}
  FileDescriptorC(const FileDescriptorC&) = delete;
  FileDescriptorC& operator=(const FileDescriptorC&) = delete;
  ~FileDescriptorC() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

FileBytesC::~FileBytesC() { release(); }

void FileBytesC::release() {
  if (data_ != nullptr) {
    ::munmap(data_, capacity_);
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

// Grows the memory to at least capacity bytes (whole huge pages once past one, so a
// small file never takes a huge page), keeping what was read.
bool FileBytesC::reserve(std::size_t capacity) {
  if (capacity <= capacity_) {
    return true;
  }
  const bool huge = capacity >= kHugePage;
  const std::size_t unit = huge ? kHugePage : kSmallPage;
  capacity = (capacity + unit - 1) / unit * unit;
  void* memory = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    return false;
  }
  if (huge) {
    // Only a hint: without transparent huge pages the memory works the same, in small pages.
    ::madvise(memory, capacity, MADV_HUGEPAGE);
  }
  if (data_ != nullptr) {
    std::memcpy(memory, data_, size_);
    ::munmap(data_, capacity_);
  }
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return true;
}

bool FileBytesC::read(const char* path) {
  release();
  error_.clear();
  FileDescriptorC file(::open(path, O_RDONLY | O_CLOEXEC));
  struct stat before{};
  if (file.get() < 0 || ::fstat(file.get(), &before) != 0) {
    error_ = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  const bool regular = S_ISREG(before.st_mode);
  if (regular && static_cast<std::uint64_t>(before.st_size) > kMaxBytes) {
    error_ = std::string(path) + " is larger than " + std::to_string(kMaxBytes >> 20) + " MB";
    return false;
  }
  // One byte more than the file's size, so that reaching its end takes no second pass.
  std::size_t expected = regular ? static_cast<std::size_t>(before.st_size) + 1 : kStep;
  for (;;) {
    if (size_ > kMaxBytes) {
      error_ = std::string(path) + " is larger than " + std::to_string(kMaxBytes >> 20) + " MB";
      release();
      return false;
    }
    if (size_ == capacity_) {
      if (!reserve(std::min(kMaxBytes + 1, std::max(expected, size_ + kStep)))) {
        error_ = std::string("not enough memory to read ") + path;
        release();
        return false;
      }
    }
    const ssize_t got = ::read(file.get(), data_ + size_, capacity_ - size_);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      error_ = std::string("cannot read ") + path + ": " + std::strerror(errno);
      release();
      return false;
    }
    if (got == 0) {
      break;
    }
    size_ += static_cast<std::size_t>(got);
  }
  struct stat after{};
  if (regular && (::fstat(file.get(), &after) != 0 || !same_file_state(before, after) ||
                  size_ != static_cast<std::size_t>(before.st_size))) {
    error_ = std::string(path) + " changed while it was read";
    release();
    return false;
  }
  return true;
}
