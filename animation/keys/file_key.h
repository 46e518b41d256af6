// The key of file controllers: from its time on, the file in force and how the time
// inside that file runs (offset and speed). The file handle is not owned; documents
// store it as a file-list index that the loader patches after reading. While the key is
// in a controller its fields live in the controller's key table.
#pragma once

#include "animation/keys/key.h"
#include "animation/keys/key_data.h"

class FileHandleC;

class FileKeyC : public KeyC {
 public:
  FileKeyC();
  explicit FileKeyC(RestorableC* origin);

  static FileKeyC* create_new();

  FileKeyC* create() override;
  FileKeyC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  virtual void set_file(FileHandleC* file);    // 23
  virtual FileHandleC* get_file();             // 24
  virtual void set_time_scale(float scale);    // 25
  virtual float get_time_scale();              // 26
  virtual void set_time_offset(i32 offset);    // 27
  virtual i32 get_time_offset();               // 28

 protected:
  ~FileKeyC() override = default;

 private:
  friend class KeyTableC;
  // The fields wherever the key keeps them; their place stays put while the key lives.
  FileKeyDataC& fields();

  FileKeyDataC data_;  // used only while the key is on its own
};
