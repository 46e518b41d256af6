/*
 * Wraps the dl* calls for loading modules, with null arguments giving a null result or no action.
 * open_library makes the SDL call itself before dlopen, so modules find SDL in the program. The
 * driver pinning works separately and is compiled in only under AddressSanitizer.
 */
#include "platform/dynamic_library.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORV_ADDRESS_SANITIZER 1
#endif
#endif

namespace korv {

void provide_sdl_to_modules() {
  // Any call keeps SDL among the program's libraries; this one has no effect.
  SDL_version version;
  SDL_GetVersion(&version);
}

void* open_library(const char* path) {
  if (path == nullptr) {
    return nullptr;
  }
  provide_sdl_to_modules();
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* find_library_symbol(void* library, const char* name) {
  if (library == nullptr || name == nullptr) {
    return nullptr;
  }
  return dlsym(library, name);
}

void close_library(void* library) {
  if (library != nullptr) {
    dlclose(library);
  }
}

const char* library_error() {
  // dlerror clears its message when read, so a second call without a new failure gives "".
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

void keep_gl_drivers_loaded() {
#ifdef KORV_ADDRESS_SANITIZER
  // Names are copied during the walk and opened after it, so the loader's list is not touched
  // while it is being iterated.
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const char* name = info->dlpi_name;
        if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr ||
                                std::strstr(name, "/libgallium") != nullptr)) {
          static_cast<std::vector<std::string>*>(data)->emplace_back(name);
        }
        return 0;
      },
      &drivers);
  for (const std::string& driver : drivers) {
    // Already loaded: this only marks it never to be unloaded.
    dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
#endif
}

}  // namespace korv
