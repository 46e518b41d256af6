// What an ELF program or shared object asks of the system's loader, read from its bytes
// without loading or running it: the libraries it names (DT_NEEDED) and the symbol
// versions it needs from each. korv pack reads its modules' needs through this, and korv
// check a player's; every offset and count is checked against the bytes first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korv {

struct ElfNeedsC {
  std::vector<std::string> libraries;  // DT_NEEDED, in the file's order
  struct VersionC {
    std::string library;  // "libc.so.6"
    std::string name;     // "GLIBC_2.34"
  };
  std::vector<VersionC> versions;  // every version needed, library by library
};

// Reads what bytes (an ELF file of this machine's word size; bytes after its end, such
// as a player's bundle, are ignored) needs. False with error set when the bytes are no
// such file or its tables do not lie inside it.
bool read_elf_needs(std::span<const std::uint8_t> bytes, ElfNeedsC& needs, std::string& error);

// The highest version named "PREFIX<major>.<minor>[.<patch>]" (say "GLIBC_") among
// needs.versions, compared by number ("GLIBC_2.34" above "GLIBC_2.4"); empty when none.
std::string highest_version(const ElfNeedsC& needs, const std::string& prefix);

// -1, 0 or 1 as version text a ("2.34") sorts below, with or above b by its numbers.
int compare_version_numbers(const std::string& a, const std::string& b);

}  // namespace korv
