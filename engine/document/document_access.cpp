/*
 * Keeps borrowed pointers to a document's parts and runs the initialize pass over them, effects
 * first and then importers in file list order. The setters must have supplied all three parts
 * before initialize_all has an effect.
 */
#include "engine/document/document_access.h"

#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/time/time_base.h"
#include "engine/files/file_list.h"

void DocumentAccessC::set_scene(InitializableSceneC* scene) { scene_ = scene; }

void DocumentAccessC::set_file_list(FileListC* file_list) { file_list_ = file_list; }

void DocumentAccessC::set_device_list(DeviceListC* device_list) { device_list_ = device_list; }

void DocumentAccessC::initialize_all(std::uint32_t reason) {
  if (scene_ == nullptr || file_list_ == nullptr || device_list_ == nullptr) {
    return;
  }
  // This object lives only for the duration of the call, so an effect or importer must not keep
  // the pointer.
  TimeBaseC time(scene_->get_beats_per_minute(), scene_->get_beat_subdivision(),
                 scene_->get_time_setting_b());
  scene_->initialize_effects(reason, device_list_, &time);
  const std::uint32_t count = file_list_->get_file_count();
  for (std::uint32_t i = 0; i < count; ++i) {
    FileHandleC* handle = file_list_->get_file(i);
    // Handles without an importer are passed over.
    ImportableBaseC* importer = handle != nullptr ? handle->get_importable() : nullptr;
    if (importer != nullptr) {
      importer->initialize(reason, device_list_, &time);
    }
  }
}
