/*
 * Manages what scene nodes have in common: owned children, names, a gizmo of custom attributes,
 * file references and the base record that stores them. The gizmo is made on demand, so the
 * attribute calls treat a missing one as an empty list. Typed reads go from a name to an index
 * through find_attribute, then through read_attribute, which checks the type again. The record is
 * written as chunks 0x1000, 0x2000 and 0x3000, and loading relies on that order because the gizmo
 * takes the name read before it.
 */
#include "wzr/scene/scene_object.h"

#include <algorithm>

#include "animation/files/file_handle.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "wzr/scene_records.h"
#include "wzr/scene/scene_tree.h"

using namespace wzr;

namespace {

// Stored names are at most 255 characters.
std::string stored_name(const std::string& name) { return name.substr(0, 255); }

}  // namespace

void SceneObjectC::add_child(std::unique_ptr<SceneObjectC> child) {
  if (child != nullptr) {
    // The list holds pointers, so growing it leaves the nodes where they are and addresses from
    // get_child stay good.
    children_.push_back(std::move(child));
  }
}

std::int32_t SceneObjectC::get_child_count() const {
  return static_cast<std::int32_t>(children_.size());
}

SceneObjectC* SceneObjectC::get_child(std::int32_t index) const {
  // The test for a negative index comes before the cast, which would turn -1 into a huge unsigned
  // position.
  return index >= 0 && index < get_child_count() ? children_[static_cast<std::size_t>(index)].get()
                                                 : nullptr;
}

void SceneObjectC::remove_child(std::int32_t index) {
  if (index >= 0 && index < get_child_count()) {
    // Later children move down a place: removing 0 of three leaves the old 1 and 2 at 0 and 1. A
    // loop that removes while counting up would skip nodes.
    children_.erase(children_.begin() + index);
  }
}

void SceneObjectC::add_custom_attribute(ParameterBaseC* parameter) {
  if (parameter == nullptr) {
    return;
  }
  // The gizmo copies the node's name as it stands when the first attribute arrives; set_name does
  // not touch the gizmo.
  if (custom_attributes_ == nullptr) {
    custom_attributes_.reset(CAGizmoC::create_new());
    custom_attributes_->set_name(name_.c_str());
  }
  // The id is taken before the parameter is appended, so the count is its future position: the
  // first gets 0, the second 1.
  parameter->set_id(custom_attributes_->get_parameter_count());
  parameter->set_parent(custom_attributes_.get());
  custom_attributes_->add_parameter(parameter);
}

std::int32_t SceneObjectC::get_custom_attribute_count() const {
  return custom_attributes_ != nullptr ? custom_attributes_->get_parameter_count() : 0;
}

ParameterBaseC* SceneObjectC::get_attrib(std::int32_t index) const {
  return custom_attributes_ != nullptr ? custom_attributes_->get_parameter(index) : nullptr;
}

void SceneObjectC::remove_custom_attribute(std::int32_t index) {
  // The pointer is fetched before the removal because the index no longer leads to it afterwards,
  // and release still needs it. With four attributes, removing index 1 gives the old ids 2 and 3
  // the new ids 1 and 2.
  ParameterBaseC* parameter = get_attrib(index);
  if (parameter == nullptr) {
    return;
  }
  custom_attributes_->remove_parameter(index);
  parameter->release();
  // Stored attributes are written under their ids, which must stay their positions.
  for (std::int32_t i = index; i < custom_attributes_->get_parameter_count(); ++i) {
    custom_attributes_->get_parameter(i)->set_id(i);
  }
}

std::int32_t SceneObjectC::find_custom_attribute(std::string_view name) const {
  return custom_attributes_ != nullptr ? custom_attributes_->find_parameter(name) : -1;
}

// The node keeps a plain pointer and does not own the file. Null is accepted and holds a place in
// the list, which saving writes as -1.
void SceneObjectC::add_attached_file(FileHandleC* file) { attached_files_.push_back(file); }

std::int32_t SceneObjectC::get_attached_file_count() const {
  return static_cast<std::int32_t>(attached_files_.size());
}

FileHandleC* SceneObjectC::get_attached_file(std::int32_t index) const {
  return index >= 0 && index < get_attached_file_count()
             ? attached_files_[static_cast<std::size_t>(index)]
             : nullptr;
}

void SceneObjectC::remove_attached_file(std::int32_t index) {
  if (index >= 0 && index < get_attached_file_count()) {
    // Only the pointer is dropped; the file itself is not released here.
    attached_files_.erase(attached_files_.begin() + index);
  }
}

CAGizmoC* SceneObjectC::get_custom_attributes() const { return custom_attributes_.get(); }

void SceneObjectC::set_custom_attributes(ModulePtr<CAGizmoC> gizmo) {
  // A null gizmo is accepted too: the attribute count then reads 0 and the next
  // add_custom_attribute makes a new gizmo.
  custom_attributes_ = std::move(gizmo);
}

std::int32_t SceneObjectC::find_attribute(std::string_view name, std::int32_t type) const {
  const std::int32_t index = find_custom_attribute(name);
  // Only the first attribute of that name is looked at. If an int and then a float are both called
  // "size", asking for the float gives -1.
  return index >= 0 && get_attrib(index)->get_type() == type ? index : -1;
}

namespace {

// The attribute at index when it is of type and of the class that type names (stored
// documents decide what the type number says, not the class).
template <typename Param>
Param* typed_attribute(ParameterBaseC* parameter, std::int32_t type) {
  // Null passes straight through, so the readers need no range check of their own: the -1 that
  // find_attribute gives for a missing name simply makes them return false.
  return parameter != nullptr && parameter->get_type() == type ? dynamic_cast<Param*>(parameter)
                                                               : nullptr;
}

}  // namespace

bool SceneObjectC::read_attribute(std::int32_t index, std::int32_t time, std::int32_t& value) const {
  auto* parameter = typed_attribute<IntParamC>(get_attrib(index), PARAM_TYPE_INT);
  if (parameter == nullptr) {
    return false;
  }
  parameter->get_val(time, &value);
  return true;
}

bool SceneObjectC::read_attribute(std::int32_t index, std::int32_t time, float& value) const {
  auto* parameter = typed_attribute<FloatParamC>(get_attrib(index), PARAM_TYPE_FLOAT);
  if (parameter == nullptr) {
    return false;
  }
  parameter->get_val(time, value);
  return true;
}

bool SceneObjectC::read_attribute(std::int32_t index, std::int32_t time, ColorC& value) const {
  auto* parameter = typed_attribute<ColorParamC>(get_attrib(index), PARAM_TYPE_COLOR);
  if (parameter == nullptr) {
    return false;
  }
  parameter->get_val(time, value);
  return true;
}

bool SceneObjectC::read_attribute(std::int32_t index, std::int32_t time, FileHandleC*& value) const {
  auto* parameter = typed_attribute<FileParamC>(get_attrib(index), PARAM_TYPE_FILE);
  if (parameter == nullptr) {
    return false;
  }
  value = parameter->get_file(time);
  return true;
}

void SceneObjectC::exchange_custom_attributes(SceneObjectC& other) {
  // Only the owning pointers change hands. The gizmos stay at their addresses, so the parent each
  // parameter was given in add_custom_attribute still holds.
  std::swap(custom_attributes_, other.custom_attributes_);
}

void SceneObjectC::set_name(std::string_view name) { name_ = name; }
const std::string& SceneObjectC::get_name() const { return name_; }
void SceneObjectC::set_parent_name(std::string_view name) { parent_name_ = name; }
const std::string& SceneObjectC::get_parent_name() const { return parent_name_; }
void SceneObjectC::set_node_matrix(const Matrix3C& matrix) { node_matrix_ = matrix; }
const Matrix3C& SceneObjectC::get_node_matrix() const { return node_matrix_; }

// Sums own positions up the chain of parent names. A node at (1, 0, 0) whose parent is a root at
// (0, 2, 0) gives (1, 2, 0). Each step searches the tree from the roots, so when names repeat the
// first match in pre-order is the one followed.
Vector3C SceneObjectC::get_world_position(const SceneObjectList& roots, std::int32_t time) const {
  Vector3C position = get_own_position(time);
  const SceneObjectC* node = this;
  // The chain follows names, not the tree, so a name that finds itself or an earlier
  // link would go round for ever: it stops after as many steps as the tree can be deep.
  for (int step = 0; step < kMaxTreeDepth && !node->get_parent_name().empty(); ++step) {
    node = find_node_by_name(roots, node->get_parent_name());
    // A parent name that matches no node ends the chain, and the sum so far is the result.
    if (node == nullptr) {
      break;
    }
    position += node->get_own_position(time);
  }
  return position;
}

std::uint8_t SceneObjectC::get_item_kind() const { return item_kind_; }
void SceneObjectC::set_item_kind(std::uint8_t kind) { item_kind_ = kind; }
void SceneObjectC::set_item_id(std::int32_t id) { item_id_ = id; }
std::int32_t SceneObjectC::get_item_id() const { return item_id_; }
void SceneObjectC::bind_custom_attributes() {}
void SceneObjectC::evaluate(std::int32_t, std::int32_t) {}
void SceneObjectC::after_evaluate() {}

// Nodes that do not override this add nothing to a world position.
Vector3C SceneObjectC::get_own_position(std::int32_t) const { return {}; }

u32 SceneObjectC::save_base_record(ChunkSaverC* saver) const {
  saver->begin_chunk(0x1000, 2);
  saver->write_string(stored_name(name_).c_str());
  saver->write_string(stored_name(parent_name_).c_str());
  write_u8(saver, item_kind_);
  saver->end_chunk();
  // Without a gizmo no 0x2000 chunk is written, and loading such a record leaves the node's gizmo
  // as it was.
  if (custom_attributes_ != nullptr) {
    saver->begin_chunk(0x2000, 2);
    custom_attributes_->save(saver);
    saver->end_chunk();
  }
  saver->begin_chunk(0x3000, 2);
  // The count is stored in 16 bits, so at most 65535 files are written; the loop uses the same
  // limit to keep count and entries in step.
  const std::size_t count = std::min<std::size_t>(attached_files_.size(), 0xFFFF);
  write_u16(saver, static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    FileHandleC* file = attached_files_[i];
    // A null entry is written as -1 rather than skipped, so the files after it keep their
    // positions.
    write_i32(saver, file != nullptr ? file->get_file_index() : -1);
  }
  return saver->end_chunk();
}

u32 SceneObjectC::load_base_record(ChunkLoaderC* loader) {
  // The callback picks a reader by chunk id and version; a pair it does not know is answered with
  // CHUNK_OK, so it does not fail the load.
  return load_chunks(loader, [&](u32 id, u32 version) -> u32 {
    if (id == 0x1000 && (version == 1 || version == 2)) {
      std::string name;
      std::string parent;
      loader->read_string(name);
      u32 status = loader->read_string(parent);
      if (status != CHUNK_OK) {
        return status;
      }
      // The strings are read into locals first, so a failed read of the parent name leaves both
      // old names in place.
      name_ = name;
      parent_name_ = parent;
      // Version 1 ends after the two names, so the node keeps the item kind it already had.
      if (version == 2) {
        status = read_u8(loader, item_kind_);
      }
      return status;
    }
    if (id == 0x2000 && version == 2) {
      ModulePtr<CAGizmoC> gizmo(CAGizmoC::create_new());
      gizmo->set_name(name_.c_str());
      const u32 status = gizmo->load(loader);
      // The new gizmo replaces the old one whatever load returned; the status tells the caller
      // whether it was read in full.
      custom_attributes_ = std::move(gizmo);
      return status;
    }
    if (id == 0x3000 && version == 2) {
      std::uint16_t count = 0;
      u32 status = read_u16(loader, count);
      if (status != CHUNK_OK) {
        return status;
      }
      std::vector<std::int32_t> indexes(count, -1);
      if (count > 0) {
        // Four bytes for each 32-bit index, at most 65535 × 4 = 262140 bytes.
        status = loader->read(indexes.data(), count * 4u);
        if (status != CHUNK_OK) {
          return status;
        }
      }
      // The patch list keeps addresses into this array, so it is sized once here.
      attached_files_.assign(count, nullptr);
      for (std::size_t i = 0; i < count; ++i) {
        if (indexes[i] != -1) {
          // The slot stays null until the patch is applied. Adding or removing attached files
          // before then could move the slots and leave the patch with a stale address.
          loader->add_file_handle_patch(&attached_files_[i], static_cast<u32>(indexes[i]));
        }
      }
      return status;
    }
    return CHUNK_OK;
  });
}
