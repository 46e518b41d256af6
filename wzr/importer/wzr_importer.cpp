#include "wzr/importer/wzr_importer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "animation/files/file_handle.h"
#include "animation/files/import_interface.h"
#include "animation/time/time_base.h"
#include "wzr/attributes/attribute_state.h"
#include "wzr/effect/player_time.h"
#include "wzr/scene_records.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"
#include "wzr/text/scene_file.h"

using namespace wzr;

namespace {

// The importer's records inside the document, in the order they are written.
enum SceneRecordId : u32 {
  RECORD_TIMING = 0x1000,       // file name and timing
  RECORD_CAMERA = 0x3000,
  RECORD_MATERIAL = 0x5000,
  RECORD_MESH = 0x7000,
  RECORD_LIGHT = 0x4000,
  RECORD_ITEM = 0x2000,         // a node of the tree (version 2 stores its kind)
  RECORD_CAMERA_ITEM = 0x6000,  // a camera node of the tree
};

}  // namespace

WzrImporterC::WzrImporterC() : WzrImporterC(make_wzr_module_state()) {}

WzrImporterC::WzrImporterC(WzrModuleStatePtr state)
    : state_(std::move(state)), scene_(std::make_shared<WzrSceneC>()) {}

WzrImporterC::WzrImporterC(RestorableC* origin, WzrModuleStatePtr state)
    : ImportableBaseC(origin), state_(std::move(state)), scene_(std::make_shared<WzrSceneC>()) {}

WzrImporterC::~WzrImporterC() = default;

// The importers an importer creates (a reload's, restore data) read with its time base.
WzrImporterC* WzrImporterC::create() {
  auto* made = new WzrImporterC(state_);
  made->time_ = time_;
  return made;
}

WzrImporterC* WzrImporterC::create(RestorableC* origin) {
  auto* made = new WzrImporterC(origin, state_);
  made->time_ = time_;
  return made;
}

// Does nothing; state passes between importers in restore.
void WzrImporterC::copy(RestorableC*) {}

// Takes over the source's scene by sharing the pointer, not by copying nodes. The reference list
// is copied together with its valid flag, since its raw pointers were gathered from that same
// scene. A null source, one of another type or this object itself changes nothing.
void WzrImporterC::restore(RestorableC* source) {
  auto* other = dynamic_cast<WzrImporterC*>(source);
  if (other == nullptr || other == this) {
    return;
  }
  file_name_ = other->file_name_;
  references_valid_ = other->references_valid_;
  references_ = other->references_;
  // The meshes go with the nodes that name them, so the whole scene is shared.
  scene_ = other->scene_;
}

const char* WzrImporterC::get_filename() { return file_name_.c_str(); }

bool WzrImporterC::load_file(const char* file_name, ImportInterfaceC* import_interface) {
  SceneFileC reader(state_, get_attribute_time_base());
  const bool read = file_name != nullptr && reader.load_file(file_name, import_interface);
  load_messages_ = reader.get_messages();
  // Only a whole scene is imported: a file cut short would replace the scene with a
  // part of it, and a file that is no scene at all with nothing.
  std::string refusal;
  if (!read) {
    refusal = load_messages_.empty() ? "cannot read the file" : load_messages_.front();
  } else if (!reader.holds_scene()) {
    refusal = "not a scene file (no *3DSMAX_ASCIIEXPORT line and no block of a scene)";
  } else if (reader.ended_inside_block()) {
    const auto unclosed = std::find_if(load_messages_.begin(), load_messages_.end(), [](const std::string& m) {
      return m.rfind("the file ends inside a block", 0) == 0;
    });
    refusal = unclosed != load_messages_.end() ? *unclosed : "the file ends inside a block";
  }
  if (!refusal.empty()) {
    // The reason is the first message, as callers show the first.
    std::erase(load_messages_, refusal);
    load_messages_.insert(load_messages_.begin(), refusal);
    if (import_interface != nullptr) {
      import_interface->load_failed(this, refusal.c_str());
    }
    return false;
  }
  std::shared_ptr<WzrSceneC> scene(reader.take_scene());
  if (!scene_->roots.empty() && !state_->attributes.reload_replaces_attributes()) {
    keep_custom_attributes(scene_->roots, scene->roots);
  }
  scene_ = std::move(scene);
  file_name_ = file_name;
  references_valid_ = false;
  references_.clear();
  assign_item_ids(scene_->roots, this);
  for (const auto& camera : scene_->cameras) {
    camera->set_owner(this);
  }
  for (const auto& light : scene_->lights) {
    light->set_owner(this);
  }
  return true;
}

void keep_custom_attributes(const SceneObjectList& old_roots, const SceneObjectList& new_roots) {
  // The first node of each name in pre-order, as the tree search finds it.
  std::unordered_map<std::string, SceneObjectC*> by_name;
  // try_emplace leaves an existing entry alone, which is what makes the first node win when a name
  // repeats.
  for_each_node(new_roots, [&](SceneObjectC* node) { by_name.try_emplace(node->get_name(), node); });
  // An old node whose name is gone from the new tree is passed over. If two old nodes share a
  // name, both exchange with the same new node, which ends up with the attributes of the later
  // one.
  for_each_node(old_roots, [&](SceneObjectC* node) {
    const auto found = by_name.find(node->get_name());
    if (found != by_name.end()) {
      node->exchange_custom_attributes(*found->second);
    }
  });
  // The item kinds found their attributes by name in the file's gizmos; they look
  // again in the ones they now hold.
  for_each_node(new_roots, [](SceneObjectC* node) { node->bind_custom_attributes(); });
}

void WzrImporterC::initialize(std::uint32_t, DeviceListC*, TimeBaseC* time) {
  if (time == nullptr) {
    return;
  }
  if (!time_) {
    time_.emplace(time->beats_per_minute, time->beat_subdivision, time->time_setting_b);
  }
  copy_time_base(*time, *time_);
}

TimeBaseC& WzrImporterC::get_attribute_time_base() {
  // Before any player effect started, a scene reads with the module's initial settings
  // and warns, as the warning's text tells authors. Hosts initialise importers in the
  // same pass as the effects, so without this a document holding a scene but no player
  // would have its keys timed by the document after a pass and by the initial settings
  // before it, with no warning telling the two apart. Once a player started, both were
  // handed the same time base in that pass, and the importer's is the one to use.
  if (time_ && state_->player_time.player_initialized()) {
    return *time_;
  }
  return state_->attributes.get_time_base();
}

// Lists each node's attached files, then, for an item, the texture of its material. Duplicates
// stay in: two items using one textured material list that texture twice. get_material answers
// null for an index out of range, so such an item adds no texture.
void WzrImporterC::count_file_references() {
  references_.clear();
  for_each_node(scene_->roots, [this](SceneObjectC* node) {
    for (std::int32_t i = 0; i < node->get_attached_file_count(); ++i) {
      references_.push_back(node->get_attached_file(i));
    }
    if (node->get_type() == SCENE_TYPE_ITEM) {
      const MaterialC* material =
          get_material(static_cast<SceneItemC*>(node)->get_material_index());
      if (material != nullptr && material->get_texture() != nullptr) {
        references_.push_back(material->get_texture());
      }
    }
  });
  references_valid_ = true;
}

// Whichever of the two reference queries comes first after a load walks the tree; later ones use
// the stored list.
std::int32_t WzrImporterC::get_reference_file_count() {
  if (!references_valid_) {
    count_file_references();
  }
  return static_cast<std::int32_t>(references_.size());
}

FileHandleC* WzrImporterC::get_reference_file(std::int32_t index) {
  if (!references_valid_) {
    count_file_references();
  }
  return index >= 0 && static_cast<std::size_t>(index) < references_.size()
             ? references_[static_cast<std::size_t>(index)]
             : nullptr;
}

SuperClassIdC WzrImporterC::get_super_class_id() { return SuperClassIdC(SUPERCLASS_IMPORTER); }
ClassIdentifierC WzrImporterC::get_class_id() { return kWzrImporterClassId; }
const char* WzrImporterC::get_class_name() { return "WZR 3D Scene"; }

const char* WzrImporterC::get_info() {
  char text[256];
  std::snprintf(text, sizeof text, "%d nodes, %d meshes, %d cameras, %d materials, %d lights",
                get_scenegraphitem_count(), get_geometry_count(), get_camera_count(),
                get_material_count(), get_light_count());
  // The text is kept in a member because the caller gets a bare pointer, which holds only until
  // the next call replaces the text.
  info_ = text;
  return info_.c_str();
}

void WzrImporterC::eval_state(std::int32_t, DeviceListC*, TimeBaseC*) {}

// Converts the span from first to last frame into ticks. Without a time base or a positive frame
// speed the answer is 0.
std::int32_t WzrImporterC::get_duration(TimeBaseC* time) {
  if (time == nullptr || scene_->frame_speed <= 0) {
    return 0;
  }
  // Subtracting as doubles avoids integer overflow: last frame 2147483647 and first frame -1 give
  // 2147483648, one more than an int32 can hold.
  const double ticks = time->to_ticks(
      static_cast<double>(scene_->last_frame) - static_cast<double>(scene_->first_frame),
      scene_->frame_speed);
  // Casting a double outside the int32 range is undefined, so such values are clamped. The negated
  // comparison also catches NaN, which then yields the minimum because NaN > 0 is false.
  if (!(std::fabs(ticks) < 2147483647.0)) {
    return ticks > 0 ? std::numeric_limits<std::int32_t>::max()
                     : std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(ticks);
}

float WzrImporterC::get_start_label(TimeBaseC*) { return static_cast<float>(scene_->first_frame); }
float WzrImporterC::get_end_label(TimeBaseC*) { return static_cast<float>(scene_->last_frame); }
ClassIdentifierC WzrImporterC::get_default_effect() { return kWzrPlayerClassId; }

// Counts the root nodes only; deeper nodes are reached through their parents.
std::int32_t WzrImporterC::get_scenegraphitem_count() {
  return static_cast<std::int32_t>(scene_->roots.size());
}

SceneObjectC* WzrImporterC::get_scenegraphitem(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < scene_->roots.size()
             ? scene_->roots[static_cast<std::size_t>(index)].get()
             : nullptr;
}

SceneObjectList* WzrImporterC::get_scenegraph() { return &scene_->roots; }

std::int32_t WzrImporterC::get_camera_count() {
  return static_cast<std::int32_t>(scene_->cameras.size());
}

CameraC* WzrImporterC::get_camera(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < scene_->cameras.size()
             ? scene_->cameras[static_cast<std::size_t>(index)].get()
             : nullptr;
}

std::int32_t WzrImporterC::get_material_count() {
  return static_cast<std::int32_t>(scene_->materials.size());
}

MaterialC* WzrImporterC::get_material(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < scene_->materials.size()
             ? scene_->materials[static_cast<std::size_t>(index)].get()
             : nullptr;
}

std::int32_t WzrImporterC::get_geometry_count() {
  return static_cast<std::int32_t>(scene_->meshes.size());
}

// Relies on the mesh list never being empty, as front() on an empty vector is undefined. An index
// of -1 gives mesh 0, so callers need no null test.
MeshC* WzrImporterC::get_geometry(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < scene_->meshes.size()
             ? scene_->meshes[static_cast<std::size_t>(index)].get()
             : scene_->meshes.front().get();
}

std::int32_t WzrImporterC::get_light_count() {
  return static_cast<std::int32_t>(scene_->lights.size());
}

LightC* WzrImporterC::get_light(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < scene_->lights.size()
             ? scene_->lights[static_cast<std::size_t>(index)].get()
             : nullptr;
}

void WzrImporterC::get_time_parameters(std::int32_t& frame_speed, std::int32_t& ticks_per_frame,
                                       std::int32_t& first_frame, std::int32_t& last_frame) {
  frame_speed = scene_->frame_speed;
  ticks_per_frame = scene_->ticks_per_frame;
  first_frame = scene_->first_frame;
  last_frame = scene_->last_frame;
}

// The new index is the size after appending less one: with meshes 0 to 2 present, the next is 3.
// Appending shifts no existing index, so those held by nodes stay right.
std::int32_t WzrImporterC::add_geometry(std::unique_ptr<MeshC> mesh) {
  scene_->meshes.push_back(std::move(mesh));
  return static_cast<std::int32_t>(scene_->meshes.size() - 1);
}

std::int32_t WzrImporterC::add_material(std::unique_ptr<MaterialC> material) {
  scene_->materials.push_back(std::move(material));
  return static_cast<std::int32_t>(scene_->materials.size() - 1);
}

// The camera must not be null. The scene owns it from here on, while the owner set on it is only a
// link back.
std::int32_t WzrImporterC::add_camera(std::unique_ptr<CameraC> camera) {
  camera->set_owner(this);
  scene_->cameras.push_back(std::move(camera));
  return static_cast<std::int32_t>(scene_->cameras.size() - 1);
}

std::int32_t WzrImporterC::add_light(std::unique_ptr<LightC> light) {
  light->set_owner(this);
  scene_->lights.push_back(std::move(light));
  return static_cast<std::int32_t>(scene_->lights.size() - 1);
}

void WzrImporterC::save_node(ChunkSaverC* saver, SceneObjectC* node, std::int32_t parent_id) {
  if (node->get_type() == SCENE_TYPE_ITEM) {
    saver->begin_chunk(RECORD_ITEM, 2);
    write_u8(saver, node->get_item_kind());
    write_i32(saver, parent_id);
    write_i32(saver, node->get_item_id());
    node->save(saver);
    saver->end_chunk();
  } else if (node->get_type() == SCENE_TYPE_CAMERA_ITEM) {
    saver->begin_chunk(RECORD_CAMERA_ITEM, 1);
    write_i32(saver, parent_id);
    write_i32(saver, node->get_item_id());
    node->save(saver);
    saver->end_chunk();
  }
  for (const auto& child : node->get_children()) {
    save_node(saver, child.get(), node->get_item_id());
  }
}

u32 WzrImporterC::save(ChunkSaverC* saver) {
  saver->begin_chunk(RECORD_TIMING, 1);
  saver->write_string(file_name_.substr(0, 255).c_str());
  write_i32(saver, scene_->frame_speed);
  write_i32(saver, scene_->ticks_per_frame);
  write_i32(saver, scene_->first_frame);
  write_i32(saver, scene_->last_frame);
  saver->end_chunk();
  for (const auto& camera : scene_->cameras) {
    saver->begin_chunk(RECORD_CAMERA, 1);
    camera->save(saver);
    saver->end_chunk();
  }
  for (const auto& material : scene_->materials) {
    saver->begin_chunk(RECORD_MATERIAL, 1);
    material->save(saver);
    saver->end_chunk();
  }
  for (std::size_t i = 1; i < scene_->meshes.size(); ++i) {
    saver->begin_chunk(RECORD_MESH, 1);
    scene_->meshes[i]->save(saver);
    saver->end_chunk();
  }
  for (const auto& light : scene_->lights) {
    saver->begin_chunk(RECORD_LIGHT, 1);
    light->save(saver);
    saver->end_chunk();
  }
  for (const auto& root : scene_->roots) {
    save_node(saver, root.get(), -1);
  }
  return saver->get_status();
}

namespace {

// Registers nodes with their parents, depth first; a null parent stands for a root.
void index_subtree(SceneTreeIndexC& index, const SceneObjectList& nodes, SceneObjectC* parent) {
  for (const auto& node : nodes) {
    index.add(node.get(), parent);
    index_subtree(index, node->get_children(), node.get());
  }
}

// Reads the importer's records into a scene, one named reader per record. Nodes find
// their parents by item id among the nodes loaded so far.
class SceneRecordReaderC {
 public:
  SceneRecordReaderC(ChunkLoaderC* loader, WzrImporterC* owner, WzrSceneC& scene,
                     const std::shared_ptr<ItemRandomC>& random)
      : loader_(loader), owner_(owner), scene_(scene), random_(random) {
    index_subtree(index_, scene.roots, nullptr);
  }

  // The file name and the timing; the name is given to name only when all was read.
  u32 read_timing(std::string& name) {
    std::string stored;
    u32 status = loader_->read_string(stored);
    read_i32(loader_, scene_.frame_speed);
    read_i32(loader_, scene_.ticks_per_frame);
    read_i32(loader_, scene_.first_frame);
    status = read_i32(loader_, scene_.last_frame);
    if (status == CHUNK_OK) {
      name = stored;
    }
    return status;
  }

  // Version 2 stores the item's kind first; version 1 items are plain.
  u32 read_item(u32 version) {
    std::uint8_t kind = ITEM_KIND_PLAIN;
    if (version == 2) {
      const u32 status = read_u8(loader_, kind);
      if (status != CHUNK_OK) {
        return status;
      }
    }
    std::unique_ptr<SceneItemC> item = create_scene_item(kind, random_);
    item->set_owner(owner_);
    return read_node(std::move(item));
  }

  u32 read_camera_item() { return read_node(std::make_unique<CameraItemC>()); }

  u32 read_camera() {
    auto camera = std::make_unique<CameraC>();
    camera->set_owner(owner_);
    const u32 status = camera->load(loader_);
    scene_.cameras.push_back(std::move(camera));
    return status;
  }

  u32 read_light() {
    auto light = std::make_unique<LightC>();
    light->set_owner(owner_);
    const u32 status = light->load(loader_);
    scene_.lights.push_back(std::move(light));
    return status;
  }

  u32 read_material() {
    auto material = std::make_unique<MaterialC>();
    const u32 status = material->load(loader_);
    scene_.materials.push_back(std::move(material));
    return status;
  }

  u32 read_mesh() {
    auto mesh = std::make_unique<MeshC>();
    const u32 status = mesh->load(loader_);
    scene_.meshes.push_back(std::move(mesh));
    return status;
  }

 private:
  // The parent's and the node's own item id, then the node's records.
  u32 read_node(std::unique_ptr<SceneObjectC> node) {
    std::int32_t parent_id = -1;
    std::int32_t own_id = 0;
    read_i32(loader_, parent_id);
    u32 status = read_i32(loader_, own_id);
    if (status != CHUNK_OK) {
      return status;
    }
    node->set_owner(owner_);
    status = node->load(loader_);
    node->set_item_id(own_id);
    index_.place(scene_.roots, std::move(node),
                 parent_id != -1 ? index_.find_by_id(parent_id) : nullptr);
    return status;
  }

  ChunkLoaderC* loader_;
  WzrImporterC* owner_;
  WzrSceneC& scene_;
  const std::shared_ptr<ItemRandomC>& random_;
  SceneTreeIndexC index_;
};

}  // namespace

u32 WzrImporterC::load(ChunkLoaderC* loader) {
  SceneRecordReaderC records(loader, this, *scene_, state_->random);
  return load_chunks(loader, [&](u32 id, u32 version) -> u32 {
    // Items are at version 2 (with their kind) or 1; every other record is at 1.
    if (version != 1 && !(id == RECORD_ITEM && version == 2)) {
      return CHUNK_OK;
    }
    switch (id) {
      case RECORD_TIMING:
        return records.read_timing(file_name_);
      case RECORD_ITEM:
        return records.read_item(version);
      case RECORD_CAMERA_ITEM:
        return records.read_camera_item();
      case RECORD_CAMERA:
        return records.read_camera();
      case RECORD_LIGHT:
        return records.read_light();
      case RECORD_MATERIAL:
        return records.read_material();
      case RECORD_MESH:
        return records.read_mesh();
      default:
        return CHUNK_OK;
    }
  });
}
