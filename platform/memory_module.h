// Loading a shared object from bytes in memory: the player's modules come out of its
// resource bundle and never touch the disk. The bytes go into an anonymous in-memory
// file that the system loader opens by its /proc/self/fd path, so relocation, imports
// and initialisers are the system's own. The result is a handle for
// find_library_symbol (platform/dynamic_library.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korv {

// Loads image (the bytes of a .so file) under name (only shown in /proc/self/maps and
// in messages). Returns null with error set when the bytes are not a shared object of
// this machine, fail the checks of check_shared_object (platform/elf_check.h), or the
// system loader refuses them. A module loaded here stays loaded
// until the process ends.
void* load_module_from_memory(std::span<const std::uint8_t> image, const char* name,
                              std::string& error);

// Module files are refused beyond this size (ours are a few megabytes).
inline constexpr std::uint64_t kMaxModuleFileBytes = std::uint64_t{256} << 20;

// Loads the module file at path: reads it once (refusing what is not a regular file,
// is larger than kMaxModuleFileBytes or changes while read), checks the bytes as
// load_module_from_memory does and loads exactly those bytes, so a file cut or replaced
// meanwhile cannot fault the process. Null with error set (naming the path) on failure.
// Close the handle with close_library (platform/dynamic_library.h).
void* load_module_file(const char* path, std::string& error);

// Address of an export that module (any loaded library handle) defines itself, found by
// its exact name; null when the module lacks it, even where a library the module uses
// has a symbol of that name.
void* find_module_symbol(void* module, const char* name);

}  // namespace korv
