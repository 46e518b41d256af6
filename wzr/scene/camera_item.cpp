/*
 * Saves and loads a node that holds a camera's list index beside the base record.
 */
#include "wzr/scene/camera_item.h"

#include "wzr/scene_records.h"

using namespace wzr;

u32 CameraItemC::save(ChunkSaverC* saver) {
  // Brings the node to time 0 before its base record is written, whatever time was evaluated last.
  evaluate(0, 0);
  saver->begin_chunk(0x1000, 1);
  save_base_record(saver);
  saver->end_chunk();
  saver->begin_chunk(0x1001, 1);
  write_i32(saver, camera_index_);
  saver->end_chunk();
  return saver->get_status();
}

u32 CameraItemC::load(ChunkLoaderC* loader) {
  const u32 status = load_chunks(loader, [&](u32 id, u32 version) -> u32 {
    if (version != 1) {
      return CHUNK_OK;
    }
    if (id == 0x1000) {
      return load_base_record(loader);
    }
    if (id == 0x1001) {
      return read_i32(loader, camera_index_);
    }
    return CHUNK_OK;
  });
  // Runs once the chunks have been read, even when status reports a failure.
  bind_custom_attributes();
  return status;
}
