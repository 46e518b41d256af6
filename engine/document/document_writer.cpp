/*
 * Stores a document through a chunk saver in a fixed order: creator, host state, music, devices,
 * files and scene. The helpers hand the result of each step to a shared WriteStatus and carry on
 * after a failure, so a saver that opened successfully is also closed, and the gathered status is
 * returned at the end. Each record's fields follow the order in which the reading methods of
 * DocumentC take them.
 */
#include "engine/document/document_writer.h"

#include "animation/device/device_list.h"
#include "animation/device/device_object.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/chunk/chunk_records.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/document/document.h"
#include "engine/document/document_format.h"

namespace {

std::string stored_name(const char* name) {
  // Cut to one byte less than the name buffer, because the reader needs the last byte for the
  // terminator. A null name is stored as an empty one.
  return std::string(name != nullptr ? name : "").substr(0, kNameBufferSize - 1);
}

void write_class_record_head(WriteStatus& status, ChunkSaverC* saver, const ClassIdentifierC& id,
                             const char* class_name) {
  status.keep(write_class_id(saver, id));
  status.keep(saver->write_string(stored_name(class_name).c_str()));
}

void write_devices(WriteStatus& status, ChunkSaverC* saver, DeviceListC* devices) {
  for (u32 i = 0; i < devices->get_device_count(); ++i) {
    DeviceObjectC* device = devices->get_device(i);
    status.keep(saver->begin_chunk(DOCUMENT_CHUNK_DEVICE, kDocumentChunkVersion));
    write_class_record_head(status, saver, device->get_class_id(), device->get_class_name());
    status.keep(device->save(saver));
    status.keep(saver->end_chunk());
  }
}

// Like write_string, but every byte of the text counts, a zero byte included.
u32 write_text(ChunkSaverC* saver, const std::string& text) {
  // The length field has 16 bits, so 65535 bytes is the limit. The saver does not learn of this
  // failure; the caller has to keep the returned code.
  if (text.size() > 0xffff) {
    return CHUNK_READ_ERROR;
  }
  const auto length = static_cast<std::uint16_t>(text.size());
  const u32 result = saver->write_value(length);
  return result != CHUNK_OK || text.empty() ? result
                                            : saver->write(text.data(), static_cast<u32>(text.size()));
}

// A read document keeps each record's stored flags; a new one stores ours.
u32 stored_flags(FileHandleC* handle, bool folder, bool keep_flags) {
  if (keep_flags) {
    return handle->get_flags();
  }
  return folder ? kStoredFolderFlags : u32{0};
}

void write_files(WriteStatus& status, ChunkSaverC* saver, FileListC* files, bool keep_flags) {
  const u32 count = files->get_file_count();
  // All handles get their index before the first record is written, so an object being saved can
  // refer to a file further down the list. The index is the position the reader gives the record.
  for (u32 i = 0; i < count; ++i) {
    files->get_file(i)->set_file_index(static_cast<std::int32_t>(i));
  }
  for (u32 i = 0; i < count; ++i) {
    FileHandleC* handle = files->get_file(i);
    const bool folder = (handle->get_flags() & FILE_HANDLE_FOLDER) != 0;
    ImportableBaseC* importer = handle->get_importable();
    // Leaving out a record would shift the positions of the files after it, so the whole write is
    // marked as failed.
    if (!folder && importer == nullptr) {
      status.keep(CHUNK_READ_ERROR);
      continue;
    }
    status.keep(saver->begin_chunk(DOCUMENT_CHUNK_FILE, kDocumentChunkVersion));
    // Flags and parent are always written, because the reader expects them in a record of version
    // 0x10001.
    status.keep(saver->write_value(stored_flags(handle, folder, keep_flags)));
    status.keep(saver->write_value(handle->get_parent()));
    if (folder) {
      status.keep(saver->write_string(stored_name(handle->get_name()).c_str()));
    } else {
      write_class_record_head(status, saver, importer->get_class_id(), importer->get_class_name());
      status.keep(importer->save(saver));
    }
    status.keep(saver->end_chunk());
  }
}

}  // namespace

u32 write_document(DocumentC& document, ChunkSaverC* saver, const char* file_name) {
  WriteStatus status;
  status.keep(saver->open(file_name, kDocumentMagic, kDocumentMagicLength));
  if (status.get() != CHUNK_OK) {
    return status.get();
  }
  if (document.has_creator()) {
    status.keep(saver->begin_chunk(DOCUMENT_CHUNK_CREATOR, kDocumentChunkVersion));
    status.keep(write_text(saver, document.get_creator()));
    status.keep(saver->end_chunk());
  }
  if (const auto& host_state = document.get_host_state()) {
    // The record goes out with the version it was read with, not with the document's own, so it
    // comes back unchanged.
    status.keep(saver->begin_chunk(DOCUMENT_CHUNK_HOST_STATE, host_state->version));
    if (!host_state->data.empty()) {
      status.keep(saver->write(host_state->data.data(), static_cast<u32>(host_state->data.size())));
    }
    status.keep(saver->end_chunk());
  }
  status.keep(saver->begin_chunk(DOCUMENT_CHUNK_MUSIC, kDocumentChunkVersion));
  status.keep(saver->write_string(document.get_music_file_name().c_str()));
  status.keep(saver->end_chunk());
  write_devices(status, saver, document.get_device_list());
  // Files are written before the scene, so their indexes are already set when the scene is saved.
  write_files(status, saver, document.get_file_list(), document.was_read());
  status.keep(saver->begin_chunk(DOCUMENT_CHUNK_SCENE, kDocumentChunkVersion));
  status.keep(document.get_scene()->save(saver));
  status.keep(saver->end_chunk());
  // Closing can still fail, for example when the memory saver finds a chunk left open, so its
  // result counts too.
  const u32 closed = saver->close();
  status.keep(closed);
  return status.get();
}

std::vector<std::uint8_t> write_document_to_memory(DocumentC& document) {
  MemoryChunkSaverC saver;
  if (write_document(document, &saver) != CHUNK_OK) {
    // An empty vector means failure; a successful write holds at least the 14 magic bytes.
    return {};
  }
  return saver.get_bytes();
}
