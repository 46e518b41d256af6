// What korv view adds to the scene it shows so that any export can be looked at: the
// export's fixed material colours (or the nodes' wire colours) where the scene gives
// no animated ones, a camera of its own that frames the scene's bounds and turns
// around them, and a light that follows the camera when the scene has none. All of
// it is added to the importer in memory, after the document was read, and never
// stored.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/math/vector3.h"
#include "animation/plugin/scene_report.h"

class CameraC;
class LightC;
class WzrImporterC;

struct SceneBoundsC {
  Vector3C min;
  Vector3C max;
  bool empty = true;

  void add(const Vector3C& point);
  Vector3C centre() const;
  // Half the diagonal; 1 for an empty box, never 0.
  float radius() const;
};


inline constexpr float kViewerFieldOfView = 0.785398f;  // horizontal, radians

// The bounds of every mesh vertex placed as the player places it, over the scene
// times given (each node is evaluated at each time; the scene is left at the last).
SceneBoundsC scene_bounds(WzrImporterC& importer, const std::vector<std::int32_t>& scene_times);
// Up to count scene times spread over the scene's frame range, first and last included.
std::vector<std::int32_t> frame_range_samples(WzrImporterC& importer, int count);

// Places camera so that the bounds' enclosing sphere fits a view of height_over_width
// (the drawn rectangle's height over its width) from orbit, with near and far
// planes around it.
void frame_bounds(CameraC& camera, const SceneBoundsC& bounds, float height_over_width,
                  const OrbitC& orbit);

struct ViewAdditionsC {
  std::int32_t coloured_materials = 0;  // took the export's fixed colours
  std::int32_t added_materials = 0;     // made for nodes from their wire colours
  std::int32_t camera = -1;             // the viewer's camera's index
  LightC* light = nullptr;              // the viewer's light, when the scene has none
};

// Adds the materials, the viewer's camera (always, after the scene's own) and the
// light (when the scene has none).
ViewAdditionsC add_view_defaults(WzrImporterC& importer);
