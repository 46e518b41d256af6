/*
 * Puts input bytes in an anonymous memory file and returns a path to it. The first call for an
 * extension creates the descriptor, folder and link; later calls rewrite the same file, so a path
 * returned earlier then shows the new bytes.
 */
#include "fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <vector>

namespace {

// One descriptor per extension; the path names it through /proc, with a symlink in a
// private folder giving it the extension. Links and folders go when the process ends.
struct MemoryFilesC {
  std::map<std::string, std::string> paths;
  std::map<std::string, int> descriptors;
  std::vector<std::string> folders;
  ~MemoryFilesC() {
    // Links go before folders because rmdir removes only empty ones.
    for (const auto& entry : paths) {
      unlink(entry.second.c_str());
    }
    for (const std::string& folder : folders) {
      rmdir(folder.c_str());
    }
    for (const auto& entry : descriptors) {
      close(entry.second);
    }
  }
};

}  // namespace

std::string memory_file_with(const std::uint8_t* data, std::size_t size, const char* extension) {
  static MemoryFilesC files;
  auto& paths = files.paths;
  auto& descriptors = files.descriptors;
  auto found = descriptors.find(extension);
  if (found == descriptors.end()) {
    const int fd = memfd_create("korv-fuzz-input", MFD_CLOEXEC);
    if (fd < 0) {
      return {};
    }
    char folder[] = "/tmp/korv-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      close(fd);
      return {};
    }
    // Recorded before the link is made, so the folder is removed at exit even if symlink fails.
    files.folders.emplace_back(folder);
    const std::string link = std::string(folder) + "/input." + extension;
    const std::string target = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
    if (symlink(target.c_str(), link.c_str()) != 0) {
      close(fd);
      return {};
    }
    // Stored only once the link exists; after a failed setup the next call starts afresh.
    found = descriptors.emplace(extension, fd).first;
    paths.emplace(extension, link);
  }
  const int fd = found->second;
  // Without truncation, a 4-byte input after a 10-byte one would keep 6 old bytes at the end.
  if (ftruncate(fd, 0) != 0) {
    return {};
  }
  std::size_t done = 0;
  while (done < size) {
    // A write may be partial, so the loop resumes at done. Empty input skips it and leaves an
    // empty file.
    const ssize_t wrote = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (wrote <= 0) {
      return {};
    }
    done += static_cast<std::size_t>(wrote);
  }
  return paths[extension];
}
