#include "platform/memory_module.h"

#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/elf_check.h"
#include "platform/printable_text.h"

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

// The file's bytes, read once with read() (never mapped, so a file cut meanwhile cannot
// fault); false with error set for what is no regular file, too large, or changed while
// it was read.
bool read_module_file(const char* path, std::vector<std::uint8_t>& bytes, std::string& error,
                      int& kept) {
  // Non-blocking, so a FIFO put in a module's place is refused instead of waited on.
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat before {};
  bool ok = fstat(file, &before) == 0;
  if (!ok || !S_ISREG(before.st_mode)) {
    error = "not a regular file";
    ok = false;
  } else if (static_cast<std::uint64_t>(before.st_size) > kMaxModuleFileBytes) {
    error = "larger than any module (" + std::to_string(before.st_size) + " bytes)";
    ok = false;
  } else {
    // One byte more than the size, so a file that grew is noticed.
    bytes.resize(static_cast<std::size_t>(before.st_size) + 1);
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        error = std::strerror(errno);
        ok = false;
      } else if (got == 0) {
        break;
      } else {
        done += static_cast<std::size_t>(got);
      }
    }
    struct stat after {};
    if (ok && (fstat(file, &after) != 0 || done != static_cast<std::size_t>(before.st_size) ||
               after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
               after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)) {
      error = "the file changed while it was read";
      ok = false;
    }
    bytes.resize(done);
  }
  if (ok) {
    kept = file;
  } else {
    close(file);
  }
  return ok;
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
