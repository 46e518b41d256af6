// Checks the bytes of a shared object before the system loader sees them. The loader
// trusts every offset, address and index in a module's headers and dynamic tables: a
// module cut short or with one damaged byte makes it read past the file (SIGBUS) or
// follow a wild pointer (SIGSEGV). The module loaders (platform/memory_module.h) refuse
// what this refuses, and the player reads its own file's extent through it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korv {

// True when image is a shared object of this machine (64-bit or the host's word size,
// little-endian, the host's machine) whose program headers, segments, section headers,
// dynamic section, string, symbol, hash, version and relocation tables all lie inside
// the image and agree with each other. Otherwise false with error saying what is wrong.
bool check_shared_object(std::span<const std::uint8_t> image, std::string& error);

// Where the ELF file at the start of bytes ends: the furthest byte its program headers,
// segments and section headers account for (bytes appended after it are not counted).
// 0 when bytes do not start with a whole ELF header of this machine's word size.
std::uint64_t elf_file_extent(std::span<const std::uint8_t> bytes);

}  // namespace korv
