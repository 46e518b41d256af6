// Loading shared objects at run time: the plug-in modules the registry finds in a
// folder and the modules the player loads beside itself. A library is an opaque
// handle; null means failure.
#pragma once

namespace korv {

// Loads the shared object at path (never searched for along the library path when it
// contains a '/'), binding all its symbols now and keeping them private to it.
void* open_library(const char* path);

// Our modules call SDL without naming its library file: they use the SDL of the
// program that loads them (demo carries SDL inside itself and exports it). Every module
// loader calls this first, so a program that loads modules has SDL, also one that
// calls nothing of SDL itself (its linker would otherwise leave the library out).
void provide_sdl_to_modules();
// Address of an exported symbol, or null.
void* find_library_symbol(void* library, const char* name);
void close_library(void* library);
// Why the last open_library or find_library_symbol failed ("" when unknown).
const char* library_error();

// In a build with AddressSanitizer, keeps the OpenGL drivers loaded so far (Mesa's
// *_dri.so and libgallium) mapped until the process ends. Mesa unloads its driver when
// the last display closes; the memory the driver keeps for the process would then be
// reported at exit with no library named, and could not be told apart from our own
// leaks. Elsewhere it does nothing. Call it once a GL context exists.
void keep_gl_drivers_loaded();

}  // namespace korv
