// All file handles of a document, in document order: a handle's index here is its
// file index in the document it was loaded from (files and folders share one index
// space). The list owns its handles and, through them, the importers. Besides the
// player's use (add, get, release) it offers the editing operations an authoring
// host calls. Virtual operations continue RestorableC's table from 16.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/object/module_object.h"
#include "animation/object/sub_object.h"

class FileHandleC;
class ImportableBaseC;
class ImportInterfaceC;

class FileListC : public RestorableC {
 public:
  FileListC();
  explicit FileListC(RestorableC* origin);

  static FileListC* create_new();

  // RestorableC 0-15
  FileListC* create() override;
  FileListC* create(RestorableC* origin) override;
  // Both share the source's handles. A list that receives them by copy does not
  // release them; copy releases the handles of its own that it no longer holds.
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  // 16-26
  // A new handle for importable (null makes a handle without importer).
  virtual FileHandleC* add_file(ImportableBaseC* importable, std::uint32_t tag);
  virtual FileHandleC* add_folder(const char* name, std::uint32_t tag);
  virtual std::uint32_t get_file_count();
  // Editing operations; both need an undo recorder on the list, which receives the
  // old importer.
  virtual void reload_file(std::uint32_t index, ImportInterfaceC* import_interface);
  virtual void replace_file(std::uint32_t index, const char* file_name,
                            ImportInterfaceC* import_interface);
  // First file whose importer's file name (without drive and folders) equals that of
  // path, ignoring case.
  virtual FileHandleC* find_file_by_name(const char* path);
  virtual FileHandleC* get_file(std::uint32_t index);
  virtual FileHandleC* find_file_by_importable(ImportableBaseC* other);
  virtual void remove_file(FileHandleC* handle);
  // With an undo recorder the recorder takes the handle and its importer; without one
  // they are released.
  virtual void remove_file_at(std::uint32_t index);
  // Passes (a, b, c) to the importer's host_query_2 under the list's undo recorder.
  virtual bool edit_file(std::uint32_t index, void* a, void* b, void* c);

  // The counting pass over the list: every count goes back to 0, then each file an
  // importer's data refers to gets one reference. File holders outside the list (the
  // scene's file parameters) add theirs afterwards.
  void count_references();
  void release_importers_referrers_first(const std::vector<FileHandleC*>& handles);

 protected:
  ~FileListC() override;

 private:
  void exchange_importer(std::uint32_t index, const char* file_name, bool copy_old,
                         ImportInterfaceC* import_interface);

  // Whether the list releases the handle: not when it is restore data or received the
  // handle by copy.
  bool owns(const FileHandleC* handle) const;
  // Releases those of the handles that the list owns, importers first.
  void release_own(const std::vector<FileHandleC*>& handles);

  // Ended here, importers first (release_own), never by the list type itself.
  SubObjectList<FileHandleC> handles_{*this};
  // Handles held by copy from another list, which keeps owning them.
  std::vector<FileHandleC*> shared_;
};
