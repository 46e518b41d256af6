#include "platform/memory_module.h"

#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/elf_check.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"

namespace korv {
namespace {

// Kernels since 6.3 want in-memory files that may be mapped executable to say so;
// older ones reject the flag, and then the plain form is executable anyway.
constexpr unsigned kMemfdExec = 0x0010U;

int create_memory_file(const char* name) {
  const int file = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING | kMemfdExec);
  if (file >= 0 || errno != EINVAL) {
    return file;
  }
  return memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

bool write_all(int file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Loads image under name; messages begin with label. source, when not -1, is the open
// module file the image was read from, unchanged meanwhile.
void* load_checked_image(std::span<const std::uint8_t> image, const char* name,
                         const std::string& label, std::string& error, int source = -1) {
  if (!check_shared_object(image, error)) {
    error = label + ": " + error;
    if (source >= 0) {
      close(source);
    }
    return nullptr;
  }
  int file = create_memory_file(name);
  if (file < 0) {
    error = label + ": cannot create an in-memory file: " + std::strerror(errno);
    if (source >= 0) {
      close(source);
    }
    return nullptr;
  }
  if (!write_all(file, image)) {
    const int cause = errno;
    close(file);
    // An in-memory file counts against the process's file size limit (ulimit -f); under
    // a limit smaller than the module, the checked file itself is loaded instead.
    if (cause != EFBIG || source < 0) {
      error = label + ": cannot write the in-memory file: " + std::strerror(cause);
      if (source >= 0) {
        close(source);
      }
      return nullptr;
    }
    file = source;
    source = -1;
  } else {
    // Sealed, the image can no longer be changed through the descriptor's path.
    fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  }
  if (source >= 0) {
    close(source);
  }

  const std::string path = "/proc/self/fd/" + std::to_string(file);
  provide_sdl_to_modules();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    error = label + ": " + (reason != nullptr ? reason : "the system loader refused it");
    close(file);
    return nullptr;
  }
  // The descriptor stays open for good: the system loader knows loaded objects by the
  // path they were opened with, and a later module given the same descriptor number
  // would otherwise be taken for this one.
  return library;
}

}  // namespace

void* load_module_from_memory(std::span<const std::uint8_t> image, const char* name,
                              std::string& error) {
  error.clear();
  const char* shown = name != nullptr ? name : "module";
  return load_checked_image(image, shown, printable_text(shown), error);
}

namespace {

constexpr FileLimitC kModuleFileLimit{kMaxModuleFileBytes, "a module file"};

// Why a module file could not be read, in the words module messages have always used.
std::string module_file_failure(const RegularFileC& file) {
  std::string reason = file.error();
  switch (file.failure()) {
    case RegularFileC::FailureE::too_large:
      return "larger than any module (at most " + byte_size_text(kMaxModuleFileBytes) + ")";
    case RegularFileC::FailureE::changed:
      return "the file " + reason;
    case RegularFileC::FailureE::missing:
      // The system's own words, as the loader prints them: "No such file or directory".
      if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') {
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
      }
      return reason;
    default:
      return reason;
  }
}

// The file's bytes, read once through RegularFileC (never mapped, so a file cut meanwhile
// cannot fault); false with error set for what is no regular file, too large, or changed
// while it was read. On success kept is the open file, for loading it in place when no
// in-memory copy can be written.
bool read_module_file(const char* path, std::vector<std::uint8_t>& bytes, std::string& error,
                      int& kept) {
  RegularFileC file;
  if (!file.open(path, kModuleFileLimit)) {
    error = module_file_failure(file);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(file.size()));
  if (!file.read_exactly(0, bytes.data(), bytes.size()) || !file.unchanged()) {
    error = module_file_failure(file);
    return false;
  }
  kept = file.release_descriptor();
  return true;
}

}  // namespace

void* load_module_file(const char* path, std::string& error) {
  error.clear();
  if (path == nullptr) {
    error = "no file name";
    return nullptr;
  }
  const std::string shown = printable_text(path);
  std::vector<std::uint8_t> bytes;
  int source = -1;
  if (!read_module_file(path, bytes, error, source)) {
    error = shown + ": " + error;
    return nullptr;
  }
  // Loaded from the checked copy, the module is exactly the bytes that were checked,
  // whatever happens to the file from now on.
  const char* slash = std::strrchr(path, '/');
  return load_checked_image(bytes, slash != nullptr ? slash + 1 : path, shown, error, source);
}

void* find_module_symbol(void* module, const char* name) {
  if (module == nullptr || name == nullptr) {
    return nullptr;
  }
  void* address = dlsym(module, name);
  if (address == nullptr) {
    return nullptr;
  }
  // dlsym also searches the libraries the module depends on.
  link_map* own = nullptr;
  link_map* owner = nullptr;
  Dl_info info{};
  if (dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 ||
      dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
      owner != own) {
    return nullptr;
  }
  return address;
}

}  // namespace korv
