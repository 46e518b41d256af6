#include "engine/document/document.h"

#include <utility>

#include "animation/chunk/chunk_records.h"
#include "animation/device/device_object.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "engine/chunk/file_chunk_loader.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/document/document_format.h"
#include "engine/document/file_record.h"
#include "platform/message_box.h"
#include "platform/printable_text.h"

DocumentC::DocumentC()
    : device_list_(std::make_unique<DeviceListC>()),
      message_box_([](const char* text, const char* caption) {
        korv::show_message_box(text, caption, korv::MessageBoxIcon::error);
      }) {
  new_document();
}

DocumentC::~DocumentC() {
  scene_.reset();
  file_list_.reset();
  device_list_.reset();
}

void DocumentC::new_document() {
  // The old scene goes before the old file list, because its effects refer to importers that the
  // list holds.
  scene_.reset();
  file_list_.reset();
  scene_.reset(SceneC::create_new());
  file_list_.reset(FileListC::create_new());
  creator_ = std::string(kOwnCreator);
  host_state_.reset();
  was_read_ = false;
}

const std::string& DocumentC::get_creator() const {
  // A static empty string lets the method return a reference when there is no creator; has_creator
  // tells that case from a stored empty text.
  static const std::string none;
  return creator_ ? *creator_ : none;
}

// The default device fields and both callbacks stay with their document as well, so a swap does
// not redirect progress reports or message boxes.
void DocumentC::swap_content(DocumentC& other) {
  std::swap(scene_, other.scene_);
  std::swap(file_list_, other.file_list_);
  std::swap(music_file_name_, other.music_file_name_);
  std::swap(creator_, other.creator_);
  std::swap(host_state_, other.host_state_);
  std::swap(was_read_, other.was_read_);
}

void DocumentC::report_progress(ChunkLoaderC* loader) {
  if (!progress_) {
    return;
  }
  const u32 size = loader->get_size();
  // A source of size 0 reports 0 instead of dividing by zero; position 50 of 200 reports 0.25.
  progress_(size == 0 ? 0.0f
                      : static_cast<float>(static_cast<double>(loader->get_position()) / size));
}

u32 DocumentC::read_document(ChunkLoaderC* loader) {
  if (loader == nullptr || !scene_ || !file_list_) {
    return CHUNK_NOT_OPEN;
  }
  default_device_name_ = kDefaultDeviceName;
  default_device_class_ = kDefaultDeviceClass;
  // What the writer keeps from now on comes from the stream.
  creator_.reset();
  host_state_.reset();
  was_read_ = true;
  if (progress_) {
    progress_(0.0f);
  }
  // One entry per accepted file record, in order: the file index is the position here.
  std::vector<FileHandleC*> handles;
  const u32 next = read_chunk_records(loader, "Load Doc", DamagedRecord::stop,
                                      [&](u32 id, u32 version) -> u32 {
    // A record with a higher version, such as 0x10002, counts as success without being read, just
    // like an unknown id, so it does not fail the load.
    if (version > kDocumentChunkVersion) {
      return CHUNK_OK;
    }
    switch (id) {
      case DOCUMENT_CHUNK_FILE:
        return read_file_record(loader, handles);
      case DOCUMENT_CHUNK_SCENE:
        return scene_->load_into(loader, false);
      case DOCUMENT_CHUNK_MUSIC:
        return read_music_record(loader);
      case DOCUMENT_CHUNK_DEVICE:
        return read_device_record(loader);
      case DOCUMENT_CHUNK_CREATOR:
        return read_creator_record(loader);
      case DOCUMENT_CHUNK_HOST_STATE:
        return read_host_state_record(loader);
      default:
        return CHUNK_OK;
    }
  }, [&] { report_progress(loader); });
  // CHUNK_END is the normal finish. With another code the method leaves before patching, so file
  // references stay unresolved and no graphics device is looked for.
  if (next != CHUNK_END) {
    return next;
  }
  // Patching waits for the whole stream, so an object can refer to a file whose record comes after
  // its own.
  patch_file_handles(loader, handles);
  return ensure_graphics_device(loader);
}

namespace {

// The loader's fields as read_file_record_head reads them; the first failure's result
// is kept. Names are read as the C strings of a name buffer.
class LoaderFieldsC {
 public:
  explicit LoaderFieldsC(ChunkLoaderC* loader) : loader_(loader) {}

  bool u32(std::uint32_t& value) { return keep(loader_->read_value(value)); }
  bool i32(std::int32_t& value) { return keep(loader_->read_value(value)); }
  bool class_id(ClassIdentifierC& id) { return keep(read_class_id(loader_, id)); }
  bool text(std::string& value) {
    char name[kNameBufferSize];
    if (!keep(loader_->read_string(name, sizeof name))) {
      return false;
    }
    value = name;
    return true;
  }
  ::u32 result() const { return result_; }

 private:
  bool keep(::u32 result) {
    result_ = result;
    return result == CHUNK_OK;
  }

  ChunkLoaderC* loader_;
  ::u32 result_ = CHUNK_OK;
};

}  // namespace

u32 DocumentC::read_file_record(ChunkLoaderC* loader, std::vector<FileHandleC*>& handles) {
  LoaderFieldsC fields(loader);
  FileRecordHeadC head;
  if (read_file_record_head(fields, loader->get_chunk_version(), head) != FileRecordPartC::complete) {
    return fields.result();
  }
  const u32 flags = head.flags;
  const std::int32_t parent = head.parent;
  u32 result = CHUNK_OK;
  FileHandleC* handle = nullptr;
  if (head.is_folder()) {
    handle = file_list_->add_folder(head.name.c_str(), 0);
    if (handle == nullptr) {
      return CHUNK_READ_ERROR;
    }
    handle->set_parent(parent);
    // The editing host's bits stay with the handle, so the writer stores them again.
    handle->set_flags(flags);
  } else {
    const ClassIdentifierC& id = head.importer_class;
    const char* class_name = head.name.c_str();
    auto* importer =
        static_cast<ImportableBaseC*>(create_stored_object(loader, id, StoredObjectKind::importer));
    if (importer == nullptr) {
      const std::string text = std::string("- Load File: Importable ") + class_name +
                               class_id_text(id) + " cannot be created. Propably missing DLL.";
      loader->add_error(text.c_str());
      result = CHUNK_READ_ERROR;
    } else {
      // Kept even when its record is damaged: objects it registered patches for must
      // stay alive until the load ends.
      result = importer->load(loader);
      handle = file_list_->add_file(importer, 0);
      if (handle == nullptr) {
        importer->release();
        return CHUNK_READ_ERROR;
      }
      handle->set_parent(parent);
      handle->set_flags(flags);
    }
  }
  handles.push_back(handle);
  return result;
}

u32 DocumentC::read_music_record(ChunkLoaderC* loader) {
  std::string name;
  // Read into a local string first, so a failed read leaves the previous music name in place.
  const u32 result = loader->read_string(name);
  if (result == CHUNK_OK) {
    music_file_name_ = std::move(name);
  }
  return result;
}

u32 DocumentC::read_device_record(ChunkLoaderC* loader) {
  ClassIdentifierC id;
  char class_name[kNameBufferSize];
  u32 result = read_class_id(loader, id);
  if (result == CHUNK_OK) {
    result = loader->read_string(class_name, sizeof class_name);
  }
  if (result != CHUNK_OK) {
    return result;
  }
  auto* device =
      static_cast<DeviceObjectC*>(create_stored_object(loader, id, StoredObjectKind::device));
  if (device == nullptr) {
    const std::string text = std::string("- Device driver: Device driver ") + class_name +
                             class_id_text(id) + " cannot be created. Propably missing DLL.";
    loader->add_error(text.c_str());
    return CHUNK_READ_ERROR;
  }
  result = device->load(loader);
  // The device joins the list even when its own load failed, so the object has an owner; the
  // failure code still goes back to the caller.
  device_list_->add_device(device);
  return result;
}

namespace {

// The data of the open record as bytes; its size was checked against the source when
// the record was opened.
u32 read_record_data(ChunkLoaderC* loader, std::vector<std::uint8_t>& data) {
  data.resize(loader->get_chunk_size());
  // An empty record succeeds without a read, as there is no buffer to read into.
  return data.empty() ? CHUNK_OK : loader->read(data.data(), static_cast<u32>(data.size()));
}

}  // namespace

// The player does not need the creator text; it is kept for the writer. A text that
// does not fit its record is not kept and costs nothing else.
u32 DocumentC::read_creator_record(ChunkLoaderC* loader) {
  std::vector<std::uint8_t> data;
  const u32 result = read_record_data(loader, data);
  if (result != CHUNK_OK) {
    return result;
  }
  if (data.size() < 2) {
    return CHUNK_OK;
  }
  // The length is stored low byte first. In a record of 7 bytes, 05 00 gives length 5 and 2 + 5
  // fits, so the text is kept; 06 00 would need 8 bytes, so the creator stays unset.
  const std::size_t length = data[0] | (std::size_t{data[1]} << 8);
  if (2 + length <= data.size()) {
    creator_ = std::string(reinterpret_cast<const char*>(data.data()) + 2, length);
  }
  return CHUNK_OK;
}

u32 DocumentC::read_host_state_record(ChunkLoaderC* loader) {
  StoredRecordC record;
  record.version = loader->get_chunk_version();
  const u32 result = read_record_data(loader, record.data);
  // The record is moved in only after a complete read, so a failure never leaves partly read host
  // state for the writer to store.
  if (result == CHUNK_OK) {
    host_state_ = std::move(record);
  }
  return result;
}

void DocumentC::patch_file_handles(ChunkLoaderC* loader, const std::vector<FileHandleC*>& handles) {
  const u32 count = loader->get_file_handle_patch_count();
  for (u32 i = 0; i < count; ++i) {
    const u32 index = loader->get_file_handle_patch_index(i);
    FileHandleC** location = loader->get_file_handle_patch_location(i);
    // With three handles, index 2 is the last that can be patched; index 3 leaves its location
    // untouched and adds an error text, but does not fail the load.
    if (location != nullptr && index < handles.size() && handles[index] != nullptr) {
      *location = handles[index];
    } else {
      loader->add_error("Load Doc: FileHandle patching failed.");
    }
  }
}

u32 DocumentC::ensure_graphics_device(ChunkLoaderC* loader) {
  // A graphics device left from an earlier load of this document is enough, because the device
  // list survives new_document.
  if (device_list_->find_device_by_super_class(SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE)) !=
      nullptr) {
    return CHUNK_OK;
  }
  auto* device = static_cast<DeviceObjectC*>(
      create_stored_object(loader, kDefaultDeviceClass, StoredObjectKind::device));
  if (message_box_) {
    message_box_("No default device driver.", "Load Error");
  }
  if (device != nullptr) {
    device_list_->add_device(device);
  } else {
    loader->add_error("Load Doc: Could not initialise graphics device.");
  }
  // This code is returned whether or not the default device could be created. A created device
  // stays in the list, where a later load can find it.
  return CHUNK_NOT_OPEN;
}

DocumentLoadReportC DocumentC::finish_load(u32 open_result, ChunkLoaderC* loader) {
  DocumentLoadReportC report;
  if (open_result != CHUNK_OK) {
    report.result = open_result;
    report.failure_text = open_result == CHUNK_WRONG_FORMAT ? "File is in wrong format."
                                                            : "Cannot open file for input.";
    return report;
  }
  report.source_size = loader->get_size();
  const u32 result = read_document(loader);
  for (u32 i = 0; i < loader->get_error_count(); ++i) {
    // The loaders' texts quote names read from the document.
    const char* text = loader->get_error(i);
    report.errors.emplace_back(korv::printable_text(text != nullptr ? text : ""));
  }
  if (chunk_succeeded(result)) {
    report.result = CHUNK_OK;
  } else {
    report.result = result;
    report.failure_text = load_failure_text(loader);
  }
  loader->close();
  return report;
}

DocumentLoadReportC DocumentC::load_file(const char* path, ClassRegistryC* registry) {
  new_document();
  FileChunkLoaderC loader(registry);
  const u32 opened = loader.open(path, kDocumentMagic, kDocumentMagicLength);
  DocumentLoadReportC report = finish_load(opened, &loader);
  // The box keeps its fixed text; the reason ("not a regular file: a FIFO") goes with
  // the load's texts.
  if (!loader.open_error().empty()) {
    report.errors.push_back(loader.open_error());
  }
  return report;
}

DocumentLoadReportC DocumentC::load_memory(const void* data, u32 size, ClassRegistryC* registry) {
  new_document();
  if (data == nullptr || size == 0) {
    // The null loader is never used: finish_load returns on a failed open result before it touches
    // the loader.
    return finish_load(CHUNK_NOT_OPEN, nullptr);
  }
  MemoryChunkLoaderC loader(registry);
  const u32 opened = loader.open_memory(data, size, kDocumentMagic, kDocumentMagicLength);
  return finish_load(opened, &loader);
}

std::string load_failure_text(ChunkLoaderC* loader) {
  std::string text = "Loading file failed.\n\n";
  const u32 count = loader->get_error_count();
  if (count > 0) {
    text += "Following error occured:\n";
    for (u32 i = 0; i < count; ++i) {
      const char* error = loader->get_error(i);
      text += korv::printable_text(error != nullptr ? error : "");
      text += "\n";
    }
  }
  return text;
}
