// Reads one WZR scene text file (the 3ds Max ASCII scene export form with keywords of
// its own) in a single pass and builds the scene: materials, meshes, cameras, lights
// and the node tree with their animation tracks. The importer runs it when a file is
// imported or reloaded and then takes the scene over. The whole file is read into
// memory first; everything in it is checked before use, and problems are collected as
// messages rather than stopping the read, so a damaged file gives a partial scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regular_file.h"
#include "wzr/attributes/attribute_builder.h"
#include "wzr/module/wzr_module_state.h"
#include "wzr/scene/scene_tree.h"
#include "wzr/scene/wzr_scene.h"
#include "wzr/text/block_reader.h"

class ImportInterfaceC;
class CameraC;
class LightC;
class MaterialC;
class MeshC;
class SceneItemC;

// Scene files larger than this are refused before they are read (the largest real
// exports are some hundred megabytes).
inline constexpr korv::FileLimitC kSceneFileLimit{std::uint64_t{2} << 30, "a scene file"};

class SceneFileC {
 public:
  // A reader with a state of its own, as a freshly loaded module has.
  SceneFileC();
  // A reader of the module whose state this is: custom attribute keys are converted with
  // its time base, its warnings are counted there, and items draw from its generator.
  explicit SceneFileC(WzrModuleStatePtr state);
  ~SceneFileC();

  // Reads the file at path; the import interface turns texture paths into file
  // handles (it may be null: textures then stay without handle). False when the file
  // cannot be read (not a regular file, larger than kSceneFileLimit: the first message
  // says why) or is no scene text at all (empty, or UTF-16); a file that merely ends
  // early gives true with what was read.
  bool load_file(const char* path, ImportInterfaceC* import_interface);
  // The same for a file already in memory.
  bool read_text(std::string_view bytes, ImportInterfaceC* import_interface);

  WzrSceneC& get_scene() { return *scene_; }
  std::unique_ptr<WzrSceneC> take_scene();
  std::int32_t get_version() const { return version_; }
  // What was wrong with the file, one line each ("line 12: ..."); the first entry
  // says why load_file failed when it did.
  const std::vector<std::string>& get_messages() const { return reader_.messages(); }
  // After a read: whether the text ended inside a block (the scene is then cut short),
  // and whether it held anything of a scene at all (the first keyword or a statement
  // the reader knows), which text files and random bytes do not.
  bool ended_inside_block() const { return reader_.ended_inside_block(); }
  bool holds_scene() const { return reader_.handled_statements() > 0; }

 private:
  void read_group(std::string_view group_name, int nesting);
  void read_scene_block();
  void read_material_list();
  void read_material(MaterialC& material);
  void read_map(std::string& texture_path);
  // The file handle of a texture path; debug_text goes to the debug log when none
  // comes back.
  FileHandleC* request_texture(const std::string& path, const char* debug_text);
  // A "*CUSTOM_ATTRIBUTES" block: each attribute becomes a parameter of object.
  void read_custom_attributes(SceneObjectC& object);
  // One attribute's statements through its closing "}"; false when the text ended.
  bool read_attribute(AttributeDraftC& draft);
  void read_camera(SceneObjectC* group_head);
  void read_camera_settings(CameraC& camera);
  void read_camera_animation(CameraC& camera);
  void read_light();
  void read_light_settings(LightC& light);
  void read_light_animation(LightC& light);
  std::unique_ptr<SceneItemC> read_node(bool helper);
  void read_node_animation(SceneItemC& item);
  void read_mesh(SceneItemC& item);
  void read_mesh_ref(SceneItemC& item);
  void read_morph(SceneItemC& item);
  // Places a node under its parent (by name, the group's head first) or at the root.
  void add_to_tree(std::unique_ptr<SceneObjectC> node, SceneObjectC* group_head);

  WzrModuleStatePtr state_;
  // The UTF-8 form of a UTF-16 file, which reader_ reads.
  std::string narrowed_;
  BlockReaderC reader_;
  std::unique_ptr<WzrSceneC> scene_;
  SceneTreeIndexC tree_index_;
  ImportInterfaceC* import_interface_ = nullptr;
  std::int32_t version_ = 0;
  // The quoted name of the node read last, before any "->" split.
  std::string last_full_name_;
};

// The node matrix of a "*NODE_TM" block's values (flip is "*TM_FLIP"), as the reader
// makes it.
Matrix3C scene_node_matrix(const Vector3C& position, const QuatC& rotation, const Vector3C& scale,
                           const QuatC& scale_axis, float flip);

// The item kind named by the text before "->" in a node name, and the name after it.
struct NodeNameParts {
  std::uint8_t kind;
  std::string_view name;
};
NodeNameParts split_node_name(std::string_view quoted_name);
// The helper class number of a "*HELPER_CLASS" text, 0 when it names none.
std::uint8_t helper_class_number(std::string_view class_name);
// The "*HELPER_CLASS" text of a helper class number; empty for HELPER_NONE and numbers
// no class has.
std::string_view helper_class_name(std::uint8_t number);
// The path a "*BITMAP" texture is requested under ("wall!atx.jpg" becomes "wall.atx").
std::string texture_request_path(const std::string& bitmap_path);
