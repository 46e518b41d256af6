// What a toolbox asks of the 3D scene module beyond the importer and effect interfaces:
// a scene's summary (korv wzr), the mesh nodes no drawing mode draws (korv build), and a
// viewer's camera and light added to a loaded scene (korv view). The module offers it
// through a fifth export, get_scene_report, found by name like the four entry points (a
// module without it offers none). Every operation takes objects made from that module's
// own classes and answers false or null for any other. How to offer it: docs/plugins.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animation/plugin/class_id.h"
#include "animation/plugin/plugin_export.h"

class EffectBaseC;
class ImportableBaseC;

// The scene module's classes: the "WZR 3D Scene" importer and the "WZR Player" effect.
inline const ClassIdentifierC kWzrImporterClassId{0x7031F600, 0x748B4C00};
inline const ClassIdentifierC kWzrPlayerClassId{0x0B492400, 0x52474F00};

// Where a viewer's camera stands: turned by yaw about the vertical axis (z) and raised
// by pitch (radians), its distance the framing distance times zoom.
struct OrbitC {
  float yaw = -0.785398f;  // a three-quarter view from the front right
  float pitch = 0.52f;     // from above
  float zoom = 1.0f;
};

// A viewer's additions to one loaded scene: a camera of the viewer's own (after the
// scene's cameras) and, when the scene has none, a light. They live in the scene, in memory only, until the scene is released.
class SceneViewC {
 public:
  // Ends the view (the additions stay in the scene); the object is gone afterwards.
  virtual void release() = 0;
  // The cameras the scene had before the viewer's was added.
  virtual std::int32_t get_scene_camera_count() = 0;
  // Every camera now, the viewer's last.
  virtual std::int32_t get_camera_count() = 0;
  virtual std::int32_t get_viewer_camera() = 0;
  // The camera's name, or "none" when there is no such camera.
  virtual std::string get_camera_name(std::int32_t index) = 0;
  // Places the viewer's camera on orbit around the scene's bounds, and its light (if it
  // added one) at the eye of camera_in_use: the viewer's camera, or for a scene camera
  // the eye the effect last drew from.
  virtual void place(const OrbitC& orbit, std::int32_t camera_in_use) = 0;

 protected:
  ~SceneViewC() = default;
};

class SceneReportC {
 public:
  // korv wzr's summary of a loaded importer, text or JSON; with at (scene ticks), also
  // every node's, camera's and light's evaluated placement at that tick.
  virtual bool describe_scene(ImportableBaseC* importer, bool json, const std::int32_t* at,
                              std::string& text) = 0;
  // The messages of the importer's last load, in order.
  virtual bool get_load_messages(ImportableBaseC* importer, std::vector<std::string>& messages) = 0;
  // The names of the mesh nodes that have no material (every drawing mode of the
  // player effect needs one), in the scene's order.
  virtual bool get_nodes_without_material(ImportableBaseC* importer,
                                          std::vector<std::string>& names) = 0;
  // Adds the viewer's materials, camera and light to the importer's scene, which
  // effect draws into a rectangle of height_over_width, and measures the scene's
  // bounds over its frame range; null when either object is not the module's.
  virtual SceneViewC* open_view(ImportableBaseC* importer, EffectBaseC* effect,
                                float height_over_width) = 0;
  // How reading a scene again into a document treats its custom attributes, for every
  // scene of the importer's module: "replace" (the file's), "keep" (the document's) or
  // "ask" (on the terminal). False when the importer is not the module's or the word
  // is none of these; the setting is then unchanged.
  virtual bool set_attribute_reload(ImportableBaseC* importer, const char* setting) = 0;

 protected:
  ~SceneReportC() = default;
};

// Holds a view until it goes out of scope: std::unique_ptr<SceneViewC, SceneViewReleaseC>.
struct SceneViewReleaseC {
  void operator()(SceneViewC* view) const { view->release(); }
};

// The module's one SceneReportC, with static storage.
KORV_PLUGIN_ENTRY SceneReportC* get_scene_report();

namespace PluginClass {

using GetSceneReportFn = SceneReportC* (*)();
inline constexpr EntryPointName kGetSceneReport{"_Z16get_scene_reportv", "get_scene_report"};

}  // namespace PluginClass
