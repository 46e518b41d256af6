// The "Scene" importer: a whole scene (layers, effects, timing, layout) kept inside the
// document's file list instead of read from disk. The "Scene Effect" draws it into a
// rectangle of the outer layout and the "Scene to Image" importer into a texture; both
// reach the scene through get_scene. Operations continue ImportableBaseC's table.
#pragma once

#include <cstdint>
#include <string>

#include "animation/files/importable_base.h"

class SceneC;

inline const ClassIdentifierC kSceneImporterClassId{0, 11};
inline constexpr const char* kSceneImporterClassName = "Scene";

class SceneImporterC : public ImportableBaseC {
 public:
  // Owns a new empty scene.
  SceneImporterC();
  // Restore data of origin: a restore-data scene of the origin's scene.
  explicit SceneImporterC(RestorableC* origin);

  // 0, 5-7
  SceneImporterC* create() override;
  SceneImporterC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  // 14, 15: the scene's record in chunk 0x1000
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;
  // 16-34
  const char* get_filename() override;
  bool host_query_1(void* host) override;
  bool host_query_3() override;
  void initialize(std::uint32_t reason, DeviceListC* device_list, TimeBaseC* time) override;
  // The file parameters of every effect of the scene: an animated one once per key
  // that has a file, any other once when it has a file.
  std::int32_t get_reference_file_count() override;
  FileHandleC* get_reference_file(std::int32_t index) override;
  SuperClassIdC get_super_class_id() override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  // "<width> x <height>, <layers> layers"
  const char* get_info() override;
  void eval_state(std::int32_t time, DeviceListC* device_list, TimeBaseC* time_base) override;
  std::int32_t get_duration(TimeBaseC* time) override;
  float get_start_label(TimeBaseC* time) override;
  float get_end_label(TimeBaseC* time) override;
  ClassIdentifierC get_default_effect() override;

  // 35
  virtual SceneC* get_scene();

 protected:
  ~SceneImporterC() override;

 private:
  // Calls visit(handle) for every reference in counting order until it returns true.
  template <typename Visit>
  void visit_references(Visit&& visit);

  SceneC* scene_ = nullptr;
  std::string info_;
};

// The last label of a scene's own animation: length x time setting B / 256, in
// integer arithmetic truncated toward zero.
float scene_end_label(SceneC& scene);
