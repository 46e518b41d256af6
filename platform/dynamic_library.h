// Loading shared objects at run time: the plug-in modules the registry finds in a
// folder and the modules the player loads beside itself. A library is an opaque
// handle; null means failure.
#pragma once

namespace korv {

// Loads the shared object at path (never searched for along the library path when it
// contains a '/'), binding all its symbols now and keeping them private to it.
void* open_library(const char* path);
// Address of an exported symbol, or null.
void* find_library_symbol(void* library, const char* name);
void close_library(void* library);
// Why the last open_library or find_library_symbol failed ("" when unknown).
const char* library_error();

}  // namespace korv
