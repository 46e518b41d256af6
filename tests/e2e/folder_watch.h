// Watching a folder for the temporary file a writer makes, so that an end-to-end test
// can stop or kill the writer while its output is half written.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace e2e {

class FolderWatchC {
 public:
  explicit FolderWatchC(const std::filesystem::path& folder)
      : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (descriptor_ >= 0) {
      inotify_add_watch(descriptor_, folder.c_str(), IN_CREATE);
    }
  }
  FolderWatchC(const FolderWatchC&) = delete;
  FolderWatchC& operator=(const FolderWatchC&) = delete;
  ~FolderWatchC() {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }

  // The name of the next file made in the folder whose name starts with prefix, or
  // empty when none was made within limit.
  std::string wait_for(const std::string& prefix, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    alignas(inotify_event) char buffer[4096];
    while (descriptor_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        return {};
      }
      pollfd ready{descriptor_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        continue;
      }
      const ssize_t got = read(descriptor_, buffer, sizeof buffer);
      for (ssize_t at = 0; got > 0 && at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string name = event->len > 0 ? event->name : "";
        if (name.rfind(prefix, 0) == 0) {
          return name;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return {};
  }

 private:
  int descriptor_;
};

}  // namespace e2e
