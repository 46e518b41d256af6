// Reading a whole document file into memory for the commands that look at its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False with error set when the file cannot be read or is too large for a document
// (positions are 32-bit).
bool read_document_bytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::string& error);
