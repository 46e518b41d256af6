#include "tools/convert/fill_ins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/printable_text.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/light.h"
#include "wzr/scene/material.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/wzr_scene.h"
#include "wzr/view/scene_framing.h"

namespace {

// A production's layout is 640 x 480 unless its project text says otherwise; the
// framing fits the narrower of the two directions, so a wider layout shows more around.
constexpr float kLayoutHeightOverWidth = 0.75f;
// Names that say where a node came from: korv wzr and the editor show them.
constexpr const char* kFillCameraName = "Framing camera";
constexpr const char* kFillLightName = "Camera light";
// Names of nodes quoted in one fill-in line.
constexpr std::size_t kNamesQuoted = 3;

std::unique_ptr<Point3TrackC> constant_track(const ColorC& colour) {
  auto track = std::make_unique<Point3TrackC>();
  Point3KeyC& key = track->new_key();
  key.value = Vector3C(colour.r, colour.g, colour.b);
  track->set_interpolation(TRACK_LINEAR);
  track->prepare();
  return track;
}

std::unique_ptr<FloatTrackC> constant_track(float value) {
  auto track = std::make_unique<FloatTrackC>();
  track->new_key().value = value;
  track->set_interpolation(TRACK_LINEAR);
  track->prepare();
  return track;
}

std::string count_text(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "Box01, Box02, Box03 and 4 more"
std::string names_text(const std::vector<std::string>& names) {
  std::string text;
  const std::size_t shown = std::min(names.size(), kNamesQuoted);
  for (std::size_t i = 0; i < shown; ++i) {
    text += (i == 0 ? "" : ", ") + ("\"" + korv::printable_text(names[i]) + "\"");
  }
  if (names.size() > shown) {
    text += " and " + std::to_string(names.size() - shown) + " more";
  }
  return text;
}

std::string point_text(const Vector3C& p) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.4g, %.4g, %.4g)", p.x, p.y, p.z);
  return text;
}

// The export's fixed colours become constant tracks, the only colours drawing reads.
void fill_colours(WzrSceneC& scene, std::vector<std::string>& fill_ins) {
  std::size_t coloured = 0;
  std::size_t see_through = 0;
  for (const auto& material : scene.materials) {
    if (!material->has_colour_tracks() && material->has_file_colours()) {
      const auto& colours = material->get_file_colours();
      material->set_ambient_track(constant_track(colours[0]));
      material->set_diffuse_track(constant_track(colours[1]));
      material->set_specular_track(constant_track(colours[2]));
      ++coloured;
    }
    if (material->get_opacity_track() == nullptr && material->has_file_transparency() &&
        material->get_file_transparency() > 0.0f) {
      const float transparency = std::clamp(material->get_file_transparency(), 0.0f, 1.0f);
      material->set_opacity_track(constant_track(1.0f - transparency));
      ++see_through;
    }
  }
  if (coloured > 0) {
    fill_ins.push_back("colours: " + count_text(coloured, "material keeps its", "materials keep their") +
                       " fixed ambient, diffuse and specular colours as constant colour tracks");
  }
  if (see_through > 0) {
    fill_ins.push_back("colours: " + count_text(see_through, "material keeps its", "materials keep their") +
                       " fixed transparency as a constant opacity track");
  }
}

bool near_black(const ColorC& c) { return c.r + c.g + c.b < 0.05f; }

std::unique_ptr<MaterialC> wire_material(const ColorC& colour) {
  auto material = std::make_unique<MaterialC>();
  const ColorC specular(0.2f, 0.2f, 0.2f, 1.0f);
  material->set_ambient_track(constant_track(colour));
  material->set_diffuse_track(constant_track(colour));
  material->set_specular_track(constant_track(specular));
  material->set_file_colours(colour, colour, specular);
  material->set_shine(0.25f);
  return material;
}

template <typename Visit>
void for_each_item(const SceneObjectList& nodes, const Visit& visit) {
  // The reader's limit on the tree's depth bounds this recursion.
  for (const auto& node : nodes) {
    if (node->get_type() == SCENE_TYPE_ITEM) {
      visit(static_cast<SceneItemC&>(*node));
    }
    for_each_item(node->get_children(), visit);
  }
}

// A mesh node whose material index names no material gets one of its wire colour; nodes
// of one colour share one material.
void fill_materials(WzrSceneC& scene, std::vector<std::string>& fill_ins) {
  const std::int32_t listed = static_cast<std::int32_t>(scene.materials.size());
  std::vector<std::pair<ColorC, std::int32_t>> made;
  std::vector<std::string> names;
  for_each_item(scene.roots, [&](SceneItemC& item) {
    const std::int32_t mesh = item.get_mesh_index();
    if (mesh <= 0 || static_cast<std::size_t>(mesh) >= scene.meshes.size() ||
        scene.meshes[static_cast<std::size_t>(mesh)]->get_face_count() == 0) {
      return;
    }
    const std::int32_t index = item.get_material_index();
    if (index >= 0 && index < listed) {
      return;
    }
    const ColorC wire = item.get_wire_color();
    // Exports without a wire colour leave it black, which the black background hides.
    const ColorC colour = near_black(wire) ? ColorC(0.7f, 0.7f, 0.7f, 1.0f) : ColorC(wire.r, wire.g, wire.b, 1.0f);
    auto same = std::find_if(made.begin(), made.end(), [&](const auto& entry) {
      return entry.first.r == colour.r && entry.first.g == colour.g && entry.first.b == colour.b;
    });
    if (same == made.end()) {
      scene.materials.push_back(wire_material(colour));
      same = made.emplace(made.end(), colour, static_cast<std::int32_t>(scene.materials.size() - 1));
    }
    item.set_material_index(same->second);
    names.push_back(item.get_name());
  });
  if (!names.empty()) {
    fill_ins.push_back("materials: " + count_text(names.size(), "node", "nodes") + " without a material (" +
                       names_text(names) + ") " + (names.size() == 1 ? "takes" : "take") + " " +
                       count_text(made.size(), "new material", "new materials") + " of " +
                       (names.size() == 1 ? "its" : "their") + " wire colour");
  }
}

// The camera that korv view shows first: its bounds over the frame range, from a
// three-quarter view above.
std::unique_ptr<CameraC> framing_camera(const WzrSceneC& scene, SceneBoundsC& bounds) {
  bounds = scene_bounds(scene, frame_range_samples(scene, kFramingSamples));
  auto camera = std::make_unique<CameraC>();
  camera->set_name(kFillCameraName);
  frame_bounds(*camera, bounds, kLayoutHeightOverWidth, OrbitC());
  Matrix3C matrix;
  camera->set_node_matrix(matrix.set_trans(camera->get_position()));
  Matrix3C target;
  camera->set_target_matrix(target.set_trans(camera->get_target_position()));
  return camera;
}

std::string frame_range_text(const WzrSceneC& scene) {
  return scene.last_frame > scene.first_frame
             ? "over frames " + std::to_string(scene.first_frame) + " to " + std::to_string(scene.last_frame)
             : "at frame " + std::to_string(scene.first_frame);
}

void add_camera(WzrSceneC& scene, std::unique_ptr<CameraC> camera, const SceneBoundsC& bounds,
                std::vector<std::string>& fill_ins) {
  auto item = std::make_unique<CameraItemC>();
  item->set_name(camera->get_name());
  item->set_node_matrix(camera->get_node_matrix());
  item->set_camera_index(static_cast<std::int32_t>(scene.cameras.size()));
  fill_ins.push_back("camera: the scene has none; \"" + camera->get_name() + "\" at " +
                     point_text(camera->get_position()) + " frames its bounds " +
                     (bounds.empty ? std::string("(no geometry)")
                                   : point_text(bounds.min) + " to " + point_text(bounds.max)) +
                     " " + frame_range_text(scene));
  scene.cameras.push_back(std::move(camera));
  scene.roots.push_back(std::move(item));
}

// Where the light goes: at the scene's first camera as it stands at the first frame
// (read from its track; the camera itself keeps its static values).
Vector3C camera_position(const CameraC& camera, const WzrSceneC& scene) {
  const std::vector<std::int32_t> first = frame_range_samples(scene, 1);
  return camera.get_position_track() != nullptr
             ? camera.get_position_track()->evaluate(first.empty() ? 0 : first.front())
             : camera.get_position();
}

void add_light(WzrSceneC& scene, const Vector3C& position, const std::string& at,
               std::vector<std::string>& fill_ins) {
  auto light = std::make_unique<LightC>();
  light->set_name(kFillLightName);
  light->set_position(position);
  light->set_diffuse(ColorC(1.0f, 1.0f, 1.0f, 1.0f));
  light->set_intensity(1.0f);
  light->evaluate(0, 0);
  fill_ins.push_back("light: the scene has none; \"" + light->get_name() + "\" at " + point_text(position) +
                     ", " + at);
  scene.lights.push_back(std::move(light));
}

}  // namespace

void apply_fill_ins(WzrSceneC& scene, const SceneFillC& fill, std::vector<std::string>& fill_ins) {
  if (fill.colours) {
    fill_colours(scene, fill_ins);
  }
  if (fill.materials) {
    fill_materials(scene, fill_ins);
  }
  const bool needs_camera = fill.camera && scene.cameras.empty();
  const bool needs_light = fill.light && scene.lights.empty();
  if (!needs_camera && !needs_light) {
    return;
  }
  if (!scene.cameras.empty()) {
    CameraC& first = *scene.cameras.front();
    add_light(scene, camera_position(first, scene),
              "the first camera's place (\"" + korv::printable_text(first.get_name()) + "\")", fill_ins);
    return;
  }
  SceneBoundsC bounds;
  std::unique_ptr<CameraC> camera = framing_camera(scene, bounds);
  const Vector3C eye = camera->get_position();
  if (needs_camera) {
    add_camera(scene, std::move(camera), bounds, fill_ins);
  }
  if (needs_light) {
    add_light(scene, eye,
              needs_camera ? "the framing camera's place" : "where a framing camera would stand",
              fill_ins);
  }
}
