// Shared pieces of the parameter and gizmo tests: the recording undo recorder
// (tests/support), round trips through the host's memory chunk writer and reader, a walker
// that lists stored chunks, and a small importer with settable answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/object/module_object.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "tests/support/recording_undo.h"

using Bytes = std::vector<std::uint8_t>;

inline constexpr char kTestMagic[] = "PARAMTEST";
inline constexpr u32 kTestMagicLength = sizeof(kTestMagic) - 1;

// The bytes object->save writes after the test magic.
inline Bytes save_bytes(RestorableC* object, u32* save_result = nullptr) {
  MemoryChunkSaverC saver;
  EXPECT_EQ(saver.open(nullptr, kTestMagic, kTestMagicLength), CHUNK_OK);
  const u32 result = object->save(&saver);
  if (save_result != nullptr) {
    *save_result = result;
  }
  EXPECT_EQ(saver.close(), CHUNK_OK);
  return saver.get_bytes();
}

// Reads bytes (magic included) into object; the loader is kept for its patch and
// error lists.
class LoadRun {
 public:
  LoadRun(RestorableC* object, const Bytes& bytes) : bytes_(bytes), loader_(nullptr) {
    EXPECT_EQ(loader_.open_memory(bytes_.data(), static_cast<u32>(bytes_.size()), kTestMagic,
                                  kTestMagicLength),
              CHUNK_OK);
    result = object->load(&loader_);
  }
  MemoryChunkLoaderC& loader() { return loader_; }
  std::string errors() {
    std::string text;
    for (u32 i = 0; i < loader_.get_error_count(); ++i) {
      text += loader_.get_error(i);
      text += '\n';
    }
    return text;
  }
  // Fills every registered file field from files, as the document reader does.
  void apply_patches(const std::vector<FileHandleC*>& files) {
    for (u32 i = 0; i < loader_.get_file_handle_patch_count(); ++i) {
      const u32 index = loader_.get_file_handle_patch_index(i);
      ASSERT_LT(index, files.size());
      *loader_.get_file_handle_patch_location(i) = files[index];
    }
  }

  u32 result = 0;

 private:
  Bytes bytes_;
  MemoryChunkLoaderC loader_;
};

struct ChunkInfo {
  u32 id;
  u32 version;
  std::size_t data_offset;  // into the byte vector
  u32 data_size;
};

inline u32 read_u32_at(const Bytes& bytes, std::size_t offset) {
  u32 value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// The chunks of one level, between begin and end.
inline std::vector<ChunkInfo> list_chunks(const Bytes& bytes, std::size_t begin, std::size_t end) {
  std::vector<ChunkInfo> chunks;
  std::size_t at = begin;
  while (at + 12 <= end) {
    const u32 size = read_u32_at(bytes, at + 8);
    if (size < 12 || at + size > end) {
      ADD_FAILURE() << "malformed chunk at " << at;
      break;
    }
    chunks.push_back({read_u32_at(bytes, at), read_u32_at(bytes, at + 4), at + 12, size - 12});
    at += size;
  }
  return chunks;
}

// The top-level chunks after the test magic.
inline std::vector<ChunkInfo> list_chunks(const Bytes& bytes) {
  return list_chunks(bytes, kTestMagicLength, bytes.size());
}

inline std::vector<u32> chunk_ids(const std::vector<ChunkInfo>& chunks) {
  std::vector<u32> ids;
  for (const ChunkInfo& chunk : chunks) {
    ids.push_back(chunk.id);
  }
  return ids;
}

// A hand-built record: the magic, then whatever the test appends.
class RecordBuilder {
 public:
  RecordBuilder() { bytes.assign(kTestMagic, kTestMagic + kTestMagicLength); }
  RecordBuilder& begin(u32 id, u32 version = 1) {
    open_.push_back(bytes.size());
    u32s({id, version, 0});
    return *this;
  }
  RecordBuilder& end() {
    const std::size_t start = open_.back();
    open_.pop_back();
    const u32 size = static_cast<u32>(bytes.size() - start);
    std::memcpy(bytes.data() + start + 8, &size, 4);
    return *this;
  }
  RecordBuilder& u32s(std::initializer_list<u32> values) {
    for (u32 value : values) {
      raw(&value, 4);
    }
    return *this;
  }
  RecordBuilder& floats(std::initializer_list<float> values) {
    for (float value : values) {
      raw(&value, 4);
    }
    return *this;
  }
  RecordBuilder& u8s(std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t value : values) {
      raw(&value, 1);
    }
    return *this;
  }
  RecordBuilder& text(const std::string& value) {
    const auto length = static_cast<std::uint16_t>(value.size());
    raw(&length, 2);
    raw(value.data(), value.size());
    return *this;
  }
  RecordBuilder& raw(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
    return *this;
  }

  Bytes bytes;

 private:
  std::vector<std::size_t> open_;
};

// An importer whose class, family, duration and labels a test chooses.
class StubImporterC : public ImportableBaseC {
 public:
  StubImporterC(ClassIdentifierC class_id, SuperClassIdC super_class_id)
      : class_id_(class_id), super_class_id_(super_class_id) {}
  explicit StubImporterC(RestorableC* origin) : ImportableBaseC(origin) {}

  StubImporterC* create() override { return new StubImporterC(class_id_, super_class_id_); }
  StubImporterC* create(RestorableC* origin) override { return new StubImporterC(origin); }
  void copy(RestorableC*) override {}
  void restore(RestorableC*) override {}
  u32 save(ChunkSaverC*) override { return CHUNK_OK; }
  u32 load(ChunkLoaderC*) override { return CHUNK_OK; }

  const char* get_filename() override { return "stub.wzr"; }
  void initialize(std::uint32_t, DeviceListC*, TimeBaseC*) override {}
  SuperClassIdC get_super_class_id() override { return super_class_id_; }
  ClassIdentifierC get_class_id() override { return class_id_; }
  const char* get_class_name() override { return "Stub"; }
  const char* get_info() override { return ""; }
  void eval_state(std::int32_t, DeviceListC*, TimeBaseC*) override {}
  std::int32_t get_duration(TimeBaseC*) override { return duration; }
  float get_start_label(TimeBaseC*) override { return start_label; }
  float get_end_label(TimeBaseC*) override { return end_label; }
  ClassIdentifierC get_default_effect() override { return {}; }

  std::int32_t duration = 0;
  float start_label = 0.0f;
  float end_label = 0.0f;

 private:
  ClassIdentifierC class_id_;
  SuperClassIdC super_class_id_;
};

// A file handle with its own importer, released together.
class StubFile {
 public:
  StubFile(ClassIdentifierC class_id, SuperClassIdC super_class_id, std::int32_t index = 0)
      : importer_(new StubImporterC(class_id, super_class_id)),
        handle_(FileHandleC::create_new(importer_.get(), 0)) {
    handle_->set_file_index(index);
  }
  FileHandleC* handle() { return handle_.get(); }
  StubImporterC* importer() { return importer_.get(); }

 private:
  ModulePtr<StubImporterC> importer_;
  ModulePtr<FileHandleC> handle_;
};
