/*
 * Loads a file in one read, after its size has passed the 32-bit limit; on failure the caller gets
 * a message and should ignore bytes.
 */
#include "tools/korv/document_file.h"

#include <fstream>
#include <limits>

bool read_document_bytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::string& error) {
  // Opening at the end lets tellg give the size before anything is allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "cannot open " + path + " for input";
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::uint32_t>::max()) {
    error = path + " is not a readable document file";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}
