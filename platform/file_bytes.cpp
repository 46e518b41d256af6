#include "platform/file_bytes.h"

#include <sys/mman.h>

namespace korv {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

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

// Takes memory for at least capacity bytes (whole huge pages once past one, so a small
// file never takes a huge page).
bool FileBytesC::reserve(std::size_t capacity) {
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
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return true;
}

bool FileBytesC::read(const char* path, const FileLimitC& limit) {
  release();
  error_.clear();
  RegularFileC file;
  if (!file.open(path, limit)) {
    error_ = file.error();
    return false;
  }
  const auto size = static_cast<std::size_t>(file.size());
  // At least one page, so that an empty file still has memory behind data_.
  if (!reserve(size > 0 ? size : 1)) {
    error_ = "not enough memory to read it (" + byte_size_text(size) + ")";
    return false;
  }
  if (!file.read_exactly(0, data_, size) || !file.unchanged()) {
    error_ = file.error();
    release();
    return false;
  }
  size_ = size;
  return true;
}

}  // namespace korv
