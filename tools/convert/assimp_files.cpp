/*
 * Lets assimp read a scene from strings in memory instead of open files. FolderFilesC::Open picks
 * the bytes, either the copy of the main file or what read_input_file yields for a path in the
 * folder, and wraps them in a MemoryStreamC that assimp reads, seeks and then hands to Close.
 * Paths that cannot be read leave their reason in refused_ for the caller to report afterwards.
 */
#include "tools/convert/assimp_files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "tools/convert/scene_input.h"

namespace {

class MemoryStreamC : public Assimp::IOStream {
 public:
  explicit MemoryStreamC(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t Read(void* buffer, size_t size, size_t count) override {
    if (size == 0 || position_ >= bytes_.size()) {
      return 0;
    }
    // Only whole items count: with 10 bytes, position 4 and size 4, one item is copied, the
    // position becomes 8, and the last 2 bytes stay unread.
    const size_t available = (bytes_.size() - position_) / size;
    const size_t n = std::min(count, available);
    std::memcpy(buffer, bytes_.data() + position_, n * size);
    position_ += n * size;
    return n;
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    size_t target = 0;
    switch (origin) {
      case aiOrigin_SET:
        target = offset;
        break;
      case aiOrigin_CUR:
        target = position_ + offset;
        break;
      case aiOrigin_END:
        // The offset counts back from the end and stops at the start: 10 bytes and offset 4 give
        // position 6, offset 12 gives 0.
        target = bytes_.size() - std::min(offset, bytes_.size());
        break;
      default:
        return aiReturn_FAILURE;
    }
    if (target > bytes_.size()) {
      return aiReturn_FAILURE;
    }
    position_ = target;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return position_; }
  size_t FileSize() const override { return bytes_.size(); }
  void Flush() override {}

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace

FolderFilesC::FolderFilesC(std::filesystem::path folder, std::string main_path,
                           std::string main_bytes)
    : folder_(std::move(folder)),
      main_path_(std::move(main_path)),
      main_bytes_(std::move(main_bytes)) {}

bool FolderFilesC::Exists(const char* path) const {
  if (path == nullptr) {
    return false;
  }
  if (main_path_ == path) {
    return true;
  }
  std::error_code ec;
  return inside_folder(folder_, path) && std::filesystem::is_regular_file(path, ec);
}

Assimp::IOStream* FolderFilesC::Open(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || std::strchr(mode, 'w') != nullptr ||
      std::strchr(mode, 'a') != nullptr) {
    return nullptr;
  }
  std::string bytes;
  if (main_path_ == path) {
    // Copied, not moved, so that assimp can open the main file more than once.
    bytes = main_bytes_;
  } else {
    std::string problem;
    if (!read_input_file(folder_, path, bytes, problem)) {
      refused_.push_back(problem);
      return nullptr;
    }
  }
  // assimp takes the stream and gives it back to Close, which frees it.
  return std::make_unique<MemoryStreamC>(std::move(bytes)).release();
}

void FolderFilesC::Close(Assimp::IOStream* stream) {
  std::unique_ptr<Assimp::IOStream> owned(stream);
}
