// Reading a whole document file into memory for the commands that look at its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False with error set ("cannot read PATH: not a regular file: a FIFO") when the file
// cannot be read, is not a regular file or is larger than a document may be.
bool read_document_bytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::string& error);
