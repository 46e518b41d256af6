// DocumentC: one loaded production: its scene, its file list, the device drivers it
// names, the music file name and the default device fields, and read_document, which
// fills them from a chunk reader. The player, the toolbox and the tests all load
// documents through it; write_document (document_writer.h) stores one again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/chunk/chunk_loader.h"
#include "animation/device/device_list.h"
#include "animation/object/module_object.h"
#include "animation/plugin/class_id.h"
#include "engine/document/scene.h"
#include "engine/files/file_list.h"

class ClassRegistryC;

// A record kept as raw bytes: its version and its data (nested chunks included).
struct StoredRecordC {
  u32 version = 0;
  std::vector<std::uint8_t> data;
  bool operator==(const StoredRecordC&) const = default;
};

// What a whole load from a file or a memory block came to.
struct DocumentLoadReportC {
  // 0 when the document loaded; otherwise the opening's or read_document's code.
  u32 result = CHUNK_OK;
  // Every text the reader collected, also for a load that succeeded.
  std::vector<std::string> errors;
  // The text the player shows for a failed load ("Cannot open file for input.",
  // "File is in wrong format.", or "Loading file failed.\n\n..."); empty on success.
  std::string failure_text;
  // Bytes of the source, for reports and measurements.
  std::uint64_t source_size = 0;
};

class DocumentC {
 public:
  static constexpr char kOwnCreator[] = "Korvalin korv";

  using ProgressCallback = std::function<void(float fraction)>;
  using MessageBoxCallback = std::function<void(const char* text, const char* caption)>;

  // Starts with an empty scene, file list and device list; message boxes go to
  // korv::show_message_box.
  DocumentC();
  DocumentC(const DocumentC&) = delete;
  DocumentC& operator=(const DocumentC&) = delete;
  // Releases the scene, then the file list, then the devices. Destroy the document
  // before the class registry that created its objects.
  ~DocumentC();

  // Releases the scene and the file list and makes new empty ones, and gives the
  // document our own creator text and no host state; the device list and the other
  // fields stay (the player keeps its devices across loads).
  void new_document();

  // Reads a document from a reader opened with the document magic whose class registry
  // creates the stored objects. Returns 0 (or 1) when the document loaded; any other
  // code leaves what was read so far in place. Error texts go to the reader.
  u32 read_document(ChunkLoaderC* loader);

  // The player's whole load: a new scene and file list, open the source, read_document,
  // collect the errors and the failure text. No message box is shown for the failure;
  // the caller decides.
  DocumentLoadReportC load_file(const char* path, ClassRegistryC* registry);
  DocumentLoadReportC load_memory(const void* data, u32 size, ClassRegistryC* registry);

  // Trades the scene, the file list, the music name and what was read with the content
  // (creator, host state) with other's; the device lists
  // stay. A player puts a new document on its running devices this way.
  void swap_content(DocumentC& other);

  SceneC* get_scene() const { return scene_.get(); }
  FileListC* get_file_list() const { return file_list_.get(); }
  DeviceListC* get_device_list() const { return device_list_.get(); }

  const std::string& get_music_file_name() const { return music_file_name_; }
  void set_music_file_name(std::string name) { music_file_name_ = std::move(name); }
  const std::string& get_default_device_name() const { return default_device_name_; }
  const ClassIdentifierC& get_default_device_class() const { return default_device_class_; }
  // The creator text (record 0x3000): ours for a new document, the stored one once a
  // document is read (none when it had no such record; the writer then writes none).
  bool has_creator() const { return creator_.has_value(); }
  const std::string& get_creator() const;
  void set_creator(std::string creator) { creator_ = std::move(creator); }
  void clear_creator() { creator_.reset(); }
  // The editing host's state record (0x6000) as it was read, written back unchanged;
  // new documents have none.
  const std::optional<StoredRecordC>& get_host_state() const { return host_state_; }
  void set_host_state(std::optional<StoredRecordC> record) { host_state_ = std::move(record); }
  // True once read_document has run: the writer then keeps the file records' stored
  // flags; a new document's records get ours (folders 0x11, files 0).
  bool was_read() const { return was_read_; }

  // Called with 0 when reading starts and with the fraction of the source consumed
  // after every top-level record.
  void set_progress_callback(ProgressCallback callback) { progress_ = std::move(callback); }
  void set_message_box(MessageBoxCallback callback) { message_box_ = std::move(callback); }

 private:
  void report_progress(ChunkLoaderC* loader);
  u32 read_file_record(ChunkLoaderC* loader, std::vector<FileHandleC*>& handles);
  u32 read_device_record(ChunkLoaderC* loader);
  u32 read_music_record(ChunkLoaderC* loader);
  u32 read_creator_record(ChunkLoaderC* loader);
  u32 read_host_state_record(ChunkLoaderC* loader);
  void patch_file_handles(ChunkLoaderC* loader, const std::vector<FileHandleC*>& handles);
  u32 ensure_graphics_device(ChunkLoaderC* loader);
  DocumentLoadReportC finish_load(u32 open_result, ChunkLoaderC* loader);

  // Declared so that destruction releases the scene first, then the file list (whose
  // importers the scene's effects refer to), then the devices.
  std::unique_ptr<DeviceListC> device_list_;
  ModulePtr<FileListC> file_list_;
  ModulePtr<SceneC> scene_;
  std::string music_file_name_;
  std::string default_device_name_;
  ClassIdentifierC default_device_class_;
  std::optional<std::string> creator_ = std::string(kOwnCreator);
  std::optional<StoredRecordC> host_state_;
  bool was_read_ = false;
  ProgressCallback progress_;
  MessageBoxCallback message_box_;
};

// The text the player shows when read_document failed: "Loading file failed.\n\n",
// then, when the reader collected texts, "Following error occured:\n" and each text
// followed by "\n".
std::string load_failure_text(ChunkLoaderC* loader);
