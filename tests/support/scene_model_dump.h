// A scene model written out field by field, one line each (floats as their bits), so
// that two models compare as text and a test's failure shows the first field that
// differs: the timing, every material, mesh, camera and light, and the node tree with
// each node's static fields and stored record (tracks, custom attributes, morphs).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/chunk/memory_chunk_saver.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/wzr_scene.h"

namespace wzrtest {

// Gives both a readable decimal and the raw bit pattern, so 1.0f becomes "1/3f800000". Nine
// significant digits are enough to tell any two finite floats apart, and the hex word also
// separates values that compare equal, such as 0.0f and -0.0f.
inline std::string bits(float value) {
  std::uint32_t word = 0;
  // Copying the bytes reads the representation without breaking the aliasing rules that a pointer
  // cast would.
  std::memcpy(&word, &value, 4);
  char text[48];
  std::snprintf(text, sizeof text, "%.9g/%08x", static_cast<double>(value), word);
  return text;
}

inline std::string bits(const Vector3C& v) { return bits(v.x) + " " + bits(v.y) + " " + bits(v.z); }
inline std::string bits(const QuatC& q) {
  return bits(q.x) + " " + bits(q.y) + " " + bits(q.z) + " " + bits(q.w);
}
inline std::string bits(const ColorC& c) {
  return bits(c.r) + " " + bits(c.g) + " " + bits(c.b) + " " + bits(c.a);
}

// The bytes an object's save writes, as hex in lines of 64 bytes.
template <typename Saved>
std::string record_of(Saved& object) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "R", 1);
  // The object saves inside an enclosing chunk of its own, which has to be closed before the saver
  // is, and the bytes are read only after both.
  saver.begin_chunk(0x7000, 1);
  object.save(&saver);
  saver.end_chunk();
  saver.close();
  const std::vector<std::uint8_t>& bytes = saver.get_bytes();
  std::string text;
  char hex[3];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    text += hex;
    // The break follows the 64th byte of each group (i = 63, 127, ...), so a record of exactly 64
    // bytes ends in a newline and the indent.
    if (i % 64 == 63) {
      text += "\n    ";
    }
  }
  return text;
}

// Writes the node before its children and recurses depth first, so a moved or reordered node
// changes the text. Only the heading line is indented by depth (4 spaces at depth 2); the field
// lines keep a fixed indent.
inline void dump_node(std::ostringstream& out, SceneObjectC& node, int depth) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << "node type " << node.get_type()
      << " \"" << node.get_name() << "\" parent \"" << node.get_parent_name() << "\" kind "
      << int(node.get_item_kind()) << "\n";
  // A node that is neither a SceneItemC nor a CameraItemC gets its heading line only, but its
  // children are still visited.
  if (auto* item = dynamic_cast<SceneItemC*>(&node)) {
    out << "  position " << bits(item->get_position()) << "\n  rotation " << bits(item->get_rotation())
        << "\n  scale " << bits(item->get_scale()) << "\n  scale axis " << bits(item->get_scale_axis())
        << "\n  helper " << int(item->get_helper_class()) << " mesh " << item->get_mesh_index()
        << " material " << item->get_material_index() << " targets "
        << item->get_morph_targets().size() << "\n";
    for (const auto& target : item->get_morph_targets()) {
      out << "  target";
      for (const Vector3C& v : target) {
        out << " " << bits(v);
      }
      out << "\n";
    }
    out << "  record " << record_of(*item) << "\n";
  } else if (auto* camera_item = dynamic_cast<CameraItemC*>(&node)) {
    out << "  camera " << camera_item->get_camera_index() << "\n  record " << record_of(*camera_item)
        << "\n";
  }
  for (const auto& child : node.get_children()) {
    dump_node(out, *child, depth + 1);
  }
}

// Walks each list in stored order, so the same entries in another order give a different dump.
inline std::string dump_scene_model(WzrSceneC& scene) {
  std::ostringstream out;
  out << "timing " << scene.frame_speed << " " << scene.ticks_per_frame << " " << scene.first_frame
      << " " << scene.last_frame << "\n";
  for (const auto& material : scene.materials) {
    out << "material \"" << material->get_texture_path() << "\" shine " << bits(material->get_shine())
        << " specular " << bits(material->specular) << "\n";
    if (material->has_file_colours()) {
      for (const ColorC& c : material->get_file_colours()) {
        out << "  file colour " << bits(c) << "\n";
      }
    }
    out << "  record " << record_of(*material) << "\n";
  }
  for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
    out << "mesh " << i << " vertices " << scene.meshes[i]->get_vertex_count() << "\n  record "
        << record_of(*scene.meshes[i]) << "\n";
  }
  for (const auto& camera : scene.cameras) {
    out << "camera \"" << camera->get_name() << "\" position " << bits(camera->get_position())
        << " target " << bits(camera->get_target_position()) << "\n  record " << record_of(*camera)
        << "\n";
    // The rotation track may be null; the line is then left out, so a missing track also shows as
    // a difference.
    if (camera->get_rotation_track() != nullptr) {
      out << "  rotation track " << record_of(*camera->get_rotation_track()) << "\n";
    }
  }
  for (const auto& light : scene.lights) {
    out << "light \"" << light->get_name() << "\" position " << bits(light->get_position())
        << "\n  record " << record_of(*light) << "\n";
  }
  for (const auto& root : scene.roots) {
    dump_node(out, *root, 0);
  }
  return out.str();
}

// The first line where two dumps differ, with its number, for a readable failure.
inline std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream left(a);
  std::istringstream right(b);
  std::string l;
  std::string r;
  for (int number = 1;; ++number) {
    const bool more_left = static_cast<bool>(std::getline(left, l));
    const bool more_right = static_cast<bool>(std::getline(right, r));
    if (!more_left && !more_right) {
      return "";
    }
    if (l != r || more_left != more_right) {
      return "line " + std::to_string(number) + ":\n  " + (more_left ? l : "(end)") + "\n  " +
             (more_right ? r : "(end)");
    }
  }
}

}  // namespace wzrtest
