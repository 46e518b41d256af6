// The abstract chunk reader every stored object loads itself through. Documents,
// scenes, effects, parameters and keys all call it; the host supplies the file and
// memory implementations. Besides bytes it carries the class registry (to create
// objects by class identifier), the file-handle patch list and the load error list.
#pragma once

#include <cstdint>
#include <string>

class ClassRegistryC;
class FileHandleC;

using u32 = std::uint32_t;

// Status codes of every reader operation and of every object's save and load.
enum ChunkStatus : u32 {
  CHUNK_OK = 0,
  CHUNK_END = 1,           // no further chunk at this level, or end of data
  CHUNK_END_OF_SOURCE = 2,
  CHUNK_NOT_OPEN = 3,
  CHUNK_READ_ERROR = 5,
  CHUNK_WRONG_FORMAT = 6,
};

// Longest string a chunk can hold (u16 length) plus its terminating zero.
inline constexpr u32 kMaxChunkStringBuffer = 65536;
// Stored names are at most 255 characters; readers of names pass 256 bytes.
inline constexpr u32 kNameBufferSize = 256;

class ChunkLoaderC {
 public:
  virtual ~ChunkLoaderC() = default;
  virtual u32 open(const char* file_name, const char* magic, u32 magic_length) = 0;
  virtual u32 close() = 0;
  virtual u32 open_chunk() = 0;
  virtual u32 get_chunk_id() = 0;
  virtual u32 get_chunk_version() = 0;
  virtual u32 get_chunk_size() = 0;
  virtual u32 get_chunk_depth() = 0;
  virtual u32 pop_chunk() = 0;
  virtual u32 close_chunk() = 0;
  virtual u32 read(void* buffer, u32 size) = 0;
  // Reads a u16 length n and n bytes, then stores a zero at buffer[n]. A length that
  // does not fit buffer_size (n + 1 > buffer_size) is read error 5; nothing is written
  // past the buffer.
  virtual u32 read_string(char* buffer, u32 buffer_size) = 0;
  virtual u32 get_status() = 0;
  virtual void add_file_handle_patch(FileHandleC** location, u32 index) = 0;
  virtual u32 get_file_handle_patch_count() = 0;
  virtual FileHandleC** get_file_handle_patch_location(u32 i) = 0;
  virtual u32 get_file_handle_patch_index(u32 i) = 0;
  virtual ClassRegistryC* get_class_registry() = 0;
  virtual u32 get_error_count() = 0;
  virtual const char* get_error(u32 i) = 0;
  virtual void add_error(const char* text) = 0;
  virtual u32 get_size() = 0;
  virtual u32 get_position() = 0;

  // Convenience forms built on the operations above.
  u32 read_string(std::string& out);
  template <typename T>
  u32 read_value(T& value) {
    return read(&value, sizeof(T));
  }
};
