#include "platform/memory_module.h"

#include <dlfcn.h>
#include <link.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korv {
namespace {

// Kernels since 6.3 want in-memory files that may be mapped executable to say so;
// older ones reject the flag, and then the plain form is executable anyway.
constexpr unsigned kMemfdExec = 0x0010U;

#if UINTPTR_MAX == 0xffffffffffffffffULL
constexpr unsigned char kHostClass = ELFCLASS64;
#else
constexpr unsigned char kHostClass = ELFCLASS32;
#endif

// The system loader maps the program headers' file ranges as they stand; a range past
// the end of a cut-short image would fault on first touch instead of failing the load.
bool is_shared_object_image(std::span<const std::uint8_t> image, std::string& error) {
  if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
    error = "not a shared object (no ELF header)";
    return false;
  }
  if (image[EI_CLASS] != kHostClass) {
    error = "a shared object for another word size";
    return false;
  }
  ElfW(Ehdr) header;
  if (image.size() < sizeof header) {
    error = "the ELF header is cut short";
    return false;
  }
  std::memcpy(&header, image.data(), sizeof header);
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phoff > image.size() ||
      header.e_phnum > (image.size() - header.e_phoff) / sizeof(ElfW(Phdr))) {
    error = "the program header table lies outside the image";
    return false;
  }
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_offset > image.size() || segment.p_filesz > image.size() - segment.p_offset) {
      error = "segment " + std::to_string(i) + " lies outside the image (cut short?)";
      return false;
    }
  }
  return true;
}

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

}  // namespace

void* load_module_from_memory(std::span<const std::uint8_t> image, const char* name,
                              std::string& error) {
  error.clear();
  const std::string label = name != nullptr ? name : "module";
  if (!is_shared_object_image(image, error)) {
    error = label + ": " + error;
    return nullptr;
  }
  const int file = create_memory_file(label.c_str());
  if (file < 0) {
    error = label + ": cannot create an in-memory file: " + std::strerror(errno);
    return nullptr;
  }
  if (!write_all(file, image)) {
    error = label + ": cannot write the in-memory file: " + std::strerror(errno);
    close(file);
    return nullptr;
  }
  // Sealed, the image can no longer be changed through the descriptor's path.
  fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);

  const std::string path = "/proc/self/fd/" + std::to_string(file);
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
