// The chunk writer that saves a document to a file. The document is assembled in
// memory and written to a temporary file beside the target, which replaces the target
// only when everything was written: a failed save never leaves a partial document
// under the final name.
#pragma once

#include <string>

#include "engine/chunk/memory_chunk_saver.h"
#include "platform/output_file.h"

class FileChunkSaverC : public ChunkSaverC {
 public:
  FileChunkSaverC() = default;
  FileChunkSaverC(const FileChunkSaverC&) = delete;
  FileChunkSaverC& operator=(const FileChunkSaverC&) = delete;
  // Without a successful close the temporary file is removed and the target untouched.
  ~FileChunkSaverC() override;
  // 3 when a save is already in progress or the temporary file cannot be created.
  u32 open(const char* file_name, const char* magic, u32 magic_length) override;
  // Writes the file and renames it over file_name; 5 if chunks are still open, an
  // earlier write failed or the file could not be written.
  u32 close() override;
  u32 begin_chunk(u32 id, u32 version) override;
  u32 end_chunk() override;
  u32 write(const void* data, u32 size) override;
  u32 write_string(const char* text) override;
  u32 get_status() override;
  // Why the last open or close failed ("cannot write NAME: no space left on device").
  const std::string& error() const { return error_; }

 private:
  void discard();

  MemoryChunkSaverC document_;
  korv::OutputFileC file_;
  std::string error_;
  u32 status_ = 0;
};
