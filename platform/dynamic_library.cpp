#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace korv {

void* open_library(const char* path) {
  if (path == nullptr) {
    return nullptr;
  }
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
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

}  // namespace korv
