/*
 * Passes chunk calls on to an in-memory document for as long as file_ is set, which is also the
 * sign that a save is in progress. The temporary file is created at open, so an unwritable folder
 * shows up before any work is done, but it receives its bytes only in close. Every failure after
 * that ends in discard.
 */
#include "engine/chunk/file_chunk_saver.h"

#include <cstdint>
#include <random>

namespace {

// "x": never reuse a name some other writer holds.
std::FILE* create_temporary_beside(const std::string& final_name, std::string& temporary_name) {
  std::random_device entropy;
  // The exclusive mode fails if the name exists, so a clash just draws another suffix; a value of
  // 42 gives ".tmp-0000002a". Other failures also use up the 16 attempts.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".tmp-%08x", static_cast<unsigned>(entropy()));
    temporary_name = final_name + suffix;
    if (std::FILE* file = std::fopen(temporary_name.c_str(), "wbx")) {
      return file;
    }
  }
  // An empty name tells discard that there is nothing to remove.
  temporary_name.clear();
  return nullptr;
}

}  // namespace

FileChunkSaverC::~FileChunkSaverC() { discard(); }

u32 FileChunkSaverC::open(const char* file_name, const char* magic, u32 magic_length) {
  if (file_ != nullptr || file_name == nullptr || *file_name == '\0') {
    return CHUNK_NOT_OPEN;
  }
  final_name_ = file_name;
  file_ = create_temporary_beside(final_name_, temporary_name_);
  if (file_ == nullptr) {
    return CHUNK_NOT_OPEN;
  }
  status_ = document_.open(nullptr, magic, magic_length);
  if (status_ != CHUNK_OK) {
    discard();
  }
  return status_;
}

u32 FileChunkSaverC::close() {
  if (file_ == nullptr) {
    return status_ != CHUNK_OK ? status_ : CHUNK_NOT_OPEN;
  }
  status_ = document_.close();
  if (status_ == CHUNK_OK) {
    const std::vector<std::uint8_t>& bytes = document_.get_bytes();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    const bool flushed = std::fflush(file_) == 0;
    // Kept out of the condition below so that the file is closed even after a failed write; fclose
    // can also report a late write error.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (written && flushed && closed &&
        std::rename(temporary_name_.c_str(), final_name_.c_str()) == 0) {
      // The file now has its final name, so discard must not look for the old one.
      temporary_name_.clear();
      return CHUNK_OK;
    }
    status_ = CHUNK_READ_ERROR;
  }
  discard();
  return status_;
}

u32 FileChunkSaverC::begin_chunk(u32 id, u32 version) {
  return file_ != nullptr ? document_.begin_chunk(id, version) : CHUNK_NOT_OPEN;
}

u32 FileChunkSaverC::end_chunk() {
  return file_ != nullptr ? document_.end_chunk() : CHUNK_NOT_OPEN;
}

u32 FileChunkSaverC::write(const void* data, u32 size) {
  return file_ != nullptr ? document_.write(data, size) : CHUNK_NOT_OPEN;
}

u32 FileChunkSaverC::write_string(const char* text) {
  return file_ != nullptr ? document_.write_string(text) : CHUNK_NOT_OPEN;
}

u32 FileChunkSaverC::get_status() {
  // During a save the document holds the current status; afterwards the result stored by open or
  // close counts.
  return file_ != nullptr ? document_.get_status() : status_;
}

// Each step clears what it has handled, so repeated calls, such as close followed by the
// destructor, do nothing more.
void FileChunkSaverC::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_name_.empty()) {
    std::remove(temporary_name_.c_str());
    temporary_name_.clear();
  }
}
