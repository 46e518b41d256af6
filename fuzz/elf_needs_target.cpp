// What an ELF file needs (korv pack reads it of the modules it carries, korv check of a
// player and everything its bundle holds): the libraries and symbol versions.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_targets.h"
#include "platform/elf_dependencies.h"

int fuzz_elf_needs(const std::uint8_t* data, std::size_t size) {
  korv::ElfNeedsC needs;
  std::string error;
  if (!korv::read_elf_needs(std::span<const std::uint8_t>(data, size), needs, error)) {
    if (error.empty()) {
      __builtin_trap();  // a refusal always says why
    }
    return 0;
  }
  std::size_t sum = needs.libraries.size();
  for (const char* prefix : {"GLIBC_", "GLIBCXX_"}) {
    sum += korv::highest_version(needs, prefix).size();
  }
  volatile std::size_t sink = sum;
  (void)sink;
  return 0;
}
