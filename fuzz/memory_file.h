// A file that lives only in memory, so that readers which take a path (load_file) see
// the fuzzer's bytes without the disk. One per process, rewritten for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The path of a file now holding exactly size bytes of data, with the extension given
// (some importers choose by it); empty when the file could not be written.
std::string memory_file_with(const std::uint8_t* data, std::size_t size, const char* extension);
