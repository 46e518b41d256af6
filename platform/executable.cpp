/*
 * Asks the kernel for the running program's path through the /proc/self/exe link and cuts the
 * folder out of it. Nothing is cached, so each call reads the link again.
 */
#include "platform/executable.h"

#include <unistd.h>

#include <vector>

namespace korv {

std::string executable_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink adds no terminating zero and cuts a long path silently, so only a length below the
    // buffer size proves the path is whole.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      return {};
    }
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    // Doubling from 4096 reaches this 1 MiB limit after eight rounds; a path that still fills the
    // buffer counts as unknown.
    if (buffer.size() >= (1u << 20)) {
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string executable_folder() {
  const std::string path = executable_path();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  // "/opt/korv/player" gives "/opt/korv"; a program directly under the root keeps the slash, since
  // an empty result means unknown.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace korv
