// The common base of the nodes of an imported scene (scene items and camera items in
// the node tree, and the cameras and lights of the scene's lists): a type code, a
// name, the parent's name as the scene file gives it, children, an item id, an item
// kind, custom attributes, attached files, and the stored base record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"
#include "animation/math/matrix3.h"
#include "animation/math/vector3.h"
#include "animation/object/module_object.h"
#include "wzr/gizmos/ca_gizmo.h"

class ColorC;
class FileHandleC;
class ParameterBaseC;
class SceneObjectC;
class WzrImporterC;

using SceneObjectList = std::vector<std::unique_ptr<SceneObjectC>>;

inline constexpr std::int32_t SCENE_TYPE_ITEM = 0x1000;
inline constexpr std::int32_t SCENE_TYPE_CAMERA = 0x2000;
inline constexpr std::int32_t SCENE_TYPE_LIGHT = 0x3000;
inline constexpr std::int32_t SCENE_TYPE_CAMERA_ITEM = 0x4000;

// Item kinds, named by a prefix of the node name in scene files ("billboard->Flare01").
inline constexpr std::uint8_t ITEM_KIND_PLAIN = 0;
inline constexpr std::uint8_t ITEM_KIND_BILLBOARD = 1;
inline constexpr std::uint8_t ITEM_KIND_STREAM = 2;
inline constexpr std::uint8_t ITEM_KIND_WARP = 3;
inline constexpr std::uint8_t ITEM_KIND_PNOISE = 4;
inline constexpr std::uint8_t ITEM_KIND_CROSSARRAY = 5;
inline constexpr std::uint8_t ITEM_KIND_TEXTURE = 6;

class SceneObjectC {
 public:
  SceneObjectC() { node_matrix_.set_identity(); }
  SceneObjectC(const SceneObjectC&) = delete;
  SceneObjectC& operator=(const SceneObjectC&) = delete;
  virtual ~SceneObjectC() = default;

  virtual std::int32_t get_type() const = 0;
  // A null child is ignored.
  virtual void add_child(std::unique_ptr<SceneObjectC> child);
  virtual std::int32_t get_child_count() const;
  // Null out of range.
  virtual SceneObjectC* get_child(std::int32_t index) const;
  // Destroys the child and its subtree; out of range does nothing.
  virtual void remove_child(std::int32_t index);
  // Appends a custom attribute and takes ownership (null is ignored): the node makes
  // its CAGizmoC on the first one; the parameter's id becomes its position and its
  // parent the gizmo.
  virtual void add_custom_attribute(ParameterBaseC* parameter);
  virtual std::int32_t get_custom_attribute_count() const;
  // Null out of range.
  virtual ParameterBaseC* get_attrib(std::int32_t index) const;
  // Releases the attribute; later ones move up a place and take their new position as
  // id. Out of range does nothing.
  virtual void remove_custom_attribute(std::int32_t index);
  // The index of the first attribute named name, ignoring case; -1 if none.
  virtual std::int32_t find_custom_attribute(std::string_view name) const;
  virtual void add_attached_file(FileHandleC* file);
  virtual std::int32_t get_attached_file_count() const;
  // Null out of range.
  virtual FileHandleC* get_attached_file(std::int32_t index) const;
  // Later entries move up one place; out of range does nothing.
  virtual void remove_attached_file(std::int32_t index);
  // Null while the node has no custom attributes.
  virtual CAGizmoC* get_custom_attributes() const;
  // Replaces (and releases) the node's gizmo.
  virtual void set_custom_attributes(ModulePtr<CAGizmoC> gizmo);
  virtual void set_name(std::string_view name);
  virtual const std::string& get_name() const;
  virtual void set_parent_name(std::string_view name);
  virtual const std::string& get_parent_name() const;
  virtual void set_node_matrix(const Matrix3C& matrix);
  virtual const Matrix3C& get_node_matrix() const;
  // The node's own position plus the world position of the node its parent name
  // finds in the tree; rotations and scales of the ancestors are not applied.
  virtual Vector3C get_world_position(const SceneObjectList& roots, std::int32_t time) const;
  virtual std::uint8_t get_item_kind() const;
  virtual void set_item_kind(std::uint8_t kind);
  virtual void set_item_id(std::int32_t id);
  virtual std::int32_t get_item_id() const;
  virtual u32 save(ChunkSaverC* saver) = 0;
  virtual u32 load(ChunkLoaderC* loader) = 0;
  // Connects custom attribute parameters to what they drive (after reading and
  // loading); plain nodes have nothing to connect.
  virtual void bind_custom_attributes();
  // Brings the node to a scene time (in scene ticks) and an effect time.
  virtual void evaluate(std::int32_t scene_time, std::int32_t effect_time);
  virtual void after_evaluate();

  // Reading attributes by name, for what a node's settings come from. find_attribute
  // gives the index of the attribute named name (ignoring case) when it has the
  // parameter type type (PARAM_TYPE_*), else -1; the readers store the attribute's
  // value at time (an effect time) and return true when index names an attribute of
  // their type, else leave value as it is and return false.
  std::int32_t find_attribute(std::string_view name, std::int32_t type) const;
  bool read_attribute(std::int32_t index, std::int32_t time, std::int32_t& value) const;
  bool read_attribute(std::int32_t index, std::int32_t time, float& value) const;
  bool read_attribute(std::int32_t index, std::int32_t time, ColorC& value) const;
  bool read_attribute(std::int32_t index, std::int32_t time, FileHandleC*& value) const;
  // Swaps the two nodes' gizmos (a reload that keeps the user's attributes).
  void exchange_custom_attributes(SceneObjectC& other);

  const SceneObjectList& get_children() const { return children_; }
  // Hands the children over (used when a node is replaced).
  SceneObjectList take_children() { return std::move(children_); }
  void set_owner(WzrImporterC* owner) { owner_ = owner; }
  WzrImporterC* get_owner() const { return owner_; }

 protected:
  // The common base record: name, parent name and item kind, then the attached files
  // as file indexes (patched by the document loader).
  u32 save_base_record(ChunkSaverC* saver) const;
  u32 load_base_record(ChunkLoaderC* loader);
  // The position the node contributes to world positions.
  virtual Vector3C get_own_position(std::int32_t time) const;

 private:
  SceneObjectList children_;
  std::string name_;
  std::string parent_name_;
  std::int32_t item_id_ = 0;
  Matrix3C node_matrix_;
  std::uint8_t item_kind_ = ITEM_KIND_PLAIN;
  ModulePtr<CAGizmoC> custom_attributes_;
  std::vector<FileHandleC*> attached_files_;
  WzrImporterC* owner_ = nullptr;
};
