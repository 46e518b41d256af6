// The document-wide handle of one imported file (or of a folder that groups files
// for an editing host). Effects and parameters hold FileHandleC* and reach the file's
// data through get_importable(); the host's FileListC owns the handles and, through
// them, the importers. Virtual operations continue RestorableC's table from 16.
#pragma once

#include <cstdint>
#include <string>

#include "animation/object/module_object.h"

class ImportableBaseC;

// Bit 0 of a handle's flags: the handle is a folder, not a file.
inline constexpr std::uint32_t FILE_HANDLE_FOLDER = 1;

class FileHandleC : public RestorableC {
 public:
  FileHandleC() = default;
  explicit FileHandleC(RestorableC* origin) : RestorableC(origin) {}

  static FileHandleC* create_new(ImportableBaseC* importable, std::uint32_t tag);

  // RestorableC 0-15
  FileHandleC* create() override;
  FileHandleC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  // 16-33
  virtual ImportableBaseC* get_importable();
  virtual void set_importable(ImportableBaseC* importable);
  virtual std::int32_t get_file_index();
  virtual void set_file_index(std::int32_t index);
  virtual void add_reference();
  virtual void reset_references();
  virtual std::int32_t get_reference_count();
  virtual std::uint32_t get_tag();
  virtual void set_tag(std::uint32_t tag);
  virtual std::int32_t get_parent();
  virtual void set_parent(std::int32_t parent);
  virtual const char* get_name();
  virtual void set_name(const char* name);
  virtual void set_flags(std::uint32_t flags);
  virtual void add_flags(std::uint32_t mask);
  virtual void remove_flags(std::uint32_t mask);
  virtual void toggle_flags(std::uint32_t mask);
  virtual std::uint32_t get_flags();

 protected:
  // The importer is owned by the file list, never by the handle.
  ~FileHandleC() override = default;

 private:
  std::int32_t reference_count_ = 0;
  ImportableBaseC* importable_ = nullptr;
  std::int32_t file_index_ = -1;
  std::uint32_t tag_ = 0;
  std::int32_t parent_ = -1;
  std::uint32_t flags_ = 0;
  std::string name_;
};
