// Entry points that feed one untrusted input to one reader. libFuzzer drives them in
// the fuzzing build (scripts/fuzz.sh); the test suite replays the inputs kept under
// tests/fuzz-regressions/ through the same functions with the normal compiler.
// Each returns 0; a fault shows as a crash, a sanitizer report, a hang or a leak.
#pragma once

#include <cstddef>
#include <cstdint>

int fuzz_chunk(const std::uint8_t* data, std::size_t size);
int fuzz_document(const std::uint8_t* data, std::size_t size);
int fuzz_wzr_text(const std::uint8_t* data, std::size_t size);
int fuzz_wzr_stored(const std::uint8_t* data, std::size_t size);
int fuzz_bundle(const std::uint8_t* data, std::size_t size);
int fuzz_png(const std::uint8_t* data, std::size_t size);
int fuzz_jpg(const std::uint8_t* data, std::size_t size);
int fuzz_tga(const std::uint8_t* data, std::size_t size);
int fuzz_sound(const std::uint8_t* data, std::size_t size);
