// The "Scene to Image" importer: draws the scene of a "Scene" file into an offscreen
// render buffer, so that effects that draw images can use the nested scene as a
// texture (eval_state right before bind_image). Buffers come from the SceneBufferPoolC
// of the NestedScenesC it was made for, and its nesting counts there too. Operations
// continue ImageImportableC's table.
#pragma once

#include <cstdint>
#include <string>

#include "animation/files/image_importable.h"

class FileHandleC;
class NestedScenesC;
class SceneC;

inline const ClassIdentifierC kSceneToImageImporterClassId{0, 12};
inline constexpr const char* kSceneToImageImporterClassName = "Scene to Image";
// The image effect an editing host creates for this file.
inline const ClassIdentifierC kSceneToImageDefaultEffect{0, 100};

class SceneToImageImporterC : public ImageImportableC {
 public:
  // Joins the live list of nested's buffer pool; nested outlives the importer.
  explicit SceneToImageImporterC(NestedScenesC& nested);
  // Restore data: not in the live list.
  SceneToImageImporterC(RestorableC* origin, NestedScenesC& nested);

  // 0, 2, 5-7
  SceneToImageImporterC* create() override;
  SceneToImageImporterC* create(RestorableC* origin) override;
  void set_alive(bool alive) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  // 14, 15: name and the scene file's index in chunk 0x1000
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;
  // 16-34
  const char* get_filename() override;
  bool host_query_1(void* host) override;
  bool host_query_3() override;
  // Reason 1 rebuilds the buffer pool.
  void initialize(std::uint32_t reason, DeviceListC* device_list, TimeBaseC* time) override;
  std::int32_t get_reference_file_count() override;
  FileHandleC* get_reference_file(std::int32_t index) override;
  SuperClassIdC get_super_class_id() override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  // "<width> x <height>" of the scene; the previous text without one.
  const char* get_info() override;
  // Draws the scene at time into this importer's buffer.
  void eval_state(std::int32_t time, DeviceListC* device_list, TimeBaseC* time_base) override;
  std::int32_t get_duration(TimeBaseC* time) override;
  float get_start_label(TimeBaseC* time) override;
  float get_end_label(TimeBaseC* time) override;
  ClassIdentifierC get_default_effect() override;
  // 35-42
  float get_width() override;
  float get_height() override;
  std::int32_t get_channel_count() override;
  std::int32_t get_row_bytes() override;
  const void* get_pixels() override;
  std::int32_t get_frame_count() override;
  std::uint32_t get_image_flags() override;
  void bind_image(DeviceObjectC* device, std::int32_t mode) override;

  // The scene of the "Scene" file, or null when the file, its importer or the scene
  // is missing (or the file is not a "Scene" file).
  SceneC* get_referenced_scene() const;
  FileHandleC* get_scene_file() const { return scene_file_; }
  void set_scene_file(FileHandleC* file);
  const std::string& get_name() const { return name_; }
  std::int32_t get_buffer_slot() const { return buffer_slot_; }
  void set_buffer_slot(std::int32_t slot) { buffer_slot_ = slot; }

 protected:
  ~SceneToImageImporterC() override;

 private:
  void render(SceneC* scene, std::int32_t time, DeviceListC* device_list, TimeBaseC* time_base);

  NestedScenesC* nested_;
  FileHandleC* scene_file_ = nullptr;
  std::string name_;
  std::int32_t buffer_slot_ = -1;
  std::string info_;
  bool listed_ = false;
};
