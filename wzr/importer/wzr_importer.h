// The "WZR 3D Scene" importer: reads a WZR scene text file into a scene (node tree,
// cameras, materials, meshes, lights, timing), keeps it inside the document in chunk
// form so a document plays without the text file, and answers the player effect's
// queries (operations 35-46, after the importer interface's 0-34).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/files/importable_base.h"
#include "animation/time/time_base.h"
#include "wzr/module/wzr_module_state.h"
#include "animation/plugin/scene_report.h"
#include "wzr/scene/wzr_scene.h"

class CameraC;
class LightC;
class MaterialC;
class MeshC;


// A reload that keeps the user's custom attributes: every node of the old tree (in
// pre-order) swaps its attribute gizmo with the first node of the same name in the
// new tree, and the new nodes bind their attributes again.
void keep_custom_attributes(const SceneObjectList& old_roots, const SceneObjectList& new_roots);

class WzrImporterC : public ImportableBaseC {
 public:
  // An importer with a module state of its own.
  WzrImporterC();
  // An importer of the module whose state this is; the importers it creates share it.
  explicit WzrImporterC(WzrModuleStatePtr state);
  // Restore data of origin: shares origin's scene once restored.
  WzrImporterC(RestorableC* origin, WzrModuleStatePtr state);

  // 0, 5-7
  WzrImporterC* create() override;
  WzrImporterC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  // 14, 15
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;
  // 16-34
  const char* get_filename() override;
  bool load_file(const char* file_name, ImportInterfaceC* import_interface) override;
  void initialize(std::uint32_t reason, DeviceListC* device_list, TimeBaseC* time) override;
  std::int32_t get_reference_file_count() override;
  FileHandleC* get_reference_file(std::int32_t index) override;
  SuperClassIdC get_super_class_id() override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  const char* get_info() override;
  void eval_state(std::int32_t time, DeviceListC* device_list, TimeBaseC* time_base) override;
  std::int32_t get_duration(TimeBaseC* time) override;
  float get_start_label(TimeBaseC* time) override;
  float get_end_label(TimeBaseC* time) override;
  ClassIdentifierC get_default_effect() override;

  // 35-46
  virtual std::int32_t get_scenegraphitem_count();
  virtual SceneObjectC* get_scenegraphitem(std::int32_t index);
  virtual SceneObjectList* get_scenegraph();
  virtual std::int32_t get_camera_count();
  virtual CameraC* get_camera(std::int32_t index);
  virtual std::int32_t get_material_count();
  virtual MaterialC* get_material(std::int32_t index);
  virtual std::int32_t get_geometry_count();
  // The empty mesh 0 when index is out of range, never null.
  virtual MeshC* get_geometry(std::int32_t index);
  virtual std::int32_t get_light_count();
  virtual LightC* get_light(std::int32_t index);
  virtual void get_time_parameters(std::int32_t& frame_speed, std::int32_t& ticks_per_frame,
                                   std::int32_t& first_frame, std::int32_t& last_frame);

  // Appends a mesh (older stored nodes carry their own) and returns its index.
  std::int32_t add_geometry(std::unique_ptr<MeshC> mesh);
  // Append to the scene in memory and return the new index (a viewer's own material,
  // camera or light); the light and the camera become the importer's.
  std::int32_t add_material(std::unique_ptr<MaterialC> material);
  std::int32_t add_camera(std::unique_ptr<CameraC> camera);
  std::int32_t add_light(std::unique_ptr<LightC> light);
  // The scene as read, for code of this module that works on the model itself.
  WzrSceneC& get_scene() { return *scene_; }
  // What the last load_file found wrong with the file (empty for a clean file).
  const std::vector<std::string>& get_load_messages() const { return load_messages_; }
  // The state of the module the importer belongs to.
  WzrModuleStateC& get_module_state() const { return *state_; }
  // What the custom attribute keys of a scene read now are converted with: the time
  // base the host last handed initialize (or that of the importer this one was created
  // from), once a player effect of the module has started; until then, and for an
  // importer never initialised, the module's time base (120 beats per minute and
  // subdivision 4 before any player started, as the attribute warning says).
  TimeBaseC& get_attribute_time_base();

 protected:
  ~WzrImporterC() override;

 private:
  void count_file_references();
  void save_node(ChunkSaverC* saver, SceneObjectC* node, std::int32_t parent_id);

  WzrModuleStatePtr state_;
  // A copy of the time base initialize was handed; none until then.
  std::optional<TimeBaseC> time_;
  std::string file_name_;
  bool references_valid_ = false;
  std::vector<FileHandleC*> references_;
  // Shared with restore data, so an undo snapshot keeps the scene it saw.
  std::shared_ptr<WzrSceneC> scene_;
  std::vector<std::string> load_messages_;
  std::string info_;
};
