// Entry points that feed one untrusted input to one reader. libFuzzer drives them in
// the fuzzing build (scripts/fuzz.sh); the test suite replays the inputs kept under
// tests/fuzz-regressions/ through the same functions with the normal compiler.
// Each returns 0; a fault shows as a crash, a sanitizer report, a hang or a leak.
#pragma once

#include <cstddef>
#include <cstdint>

// The targets, each written once here: fuzz_<name> below, the replay program's table,
// the fuzzing build's programs (fuzz/CMakeLists.txt) and scripts/fuzz.sh all read this
// list, one X(name) a line.
#define KORV_FUZZ_TARGET_LIST(X) \
  X(chunk)                       \
  X(document)                    \
  X(wzr_text)                    \
  X(wzr_stored)                  \
  X(bundle)                      \
  X(elf_needs)                   \
  X(png)                         \
  X(jpg)                         \
  X(tga)                         \
  X(sound)                       \
  X(convert)                     \
  X(outside_scene)

#define KORV_DECLARE_FUZZ_TARGET(name) int fuzz_##name(const std::uint8_t* data, std::size_t size);
KORV_FUZZ_TARGET_LIST(KORV_DECLARE_FUZZ_TARGET)
#undef KORV_DECLARE_FUZZ_TARGET
