/*
 * Reads a document through the platform's regular-file reader, capped at the chunk loader's own
 * limit, and puts the printable path before any failure reason.
 */
#include "tools/korv/document_file.h"

#include "engine/chunk/file_chunk_loader.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"

bool read_document_bytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::string& error) {
  std::string reason;
  if (!korv::read_regular_file(path.c_str(), FileChunkLoaderC::kFileLimit, bytes, reason)) {
    error = "cannot read " + korv::printable_text(path) + ": " + reason;
    return false;
  }
  return true;
}
