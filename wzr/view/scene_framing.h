// Where a scene's geometry lies and a camera that shows all of it: the bounds of every
// mesh vertex placed as the player places it, over the scene's frame range, and a
// camera placed from an orbit around them. korv view's orbit camera and the camera the
// scene converter adds to a scene that has none both come from here.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/math/vector3.h"
#include "animation/plugin/scene_report.h"

class CameraC;
class SceneObjectC;
class WzrSceneC;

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
// times given (each node's tracks are evaluated at each time, a morphing mesh counts
// all of its targets); the scene itself is not changed.
SceneBoundsC scene_bounds(const WzrSceneC& scene, const std::vector<std::int32_t>& scene_times);
// The bounds of one node's mesh vertices as they are now (a morph evaluated or not),
// placed at time through its own and all its ancestors' transforms as the player draws
// them; empty for a node without vertices or not in the scene's tree.
SceneBoundsC node_world_bounds(const WzrSceneC& scene, const SceneObjectC& node, std::int32_t time);
// Up to count scene times spread over the scene's frame range, first and last included.
std::vector<std::int32_t> frame_range_samples(const WzrSceneC& scene, int count);
// The samples every framing uses: enough for the paths of moving nodes.
inline constexpr int kFramingSamples = 9;

// Places camera so that the bounds' enclosing sphere fits a view of height_over_width
// (the drawn rectangle's height over its width) from orbit, with near and far
// planes around it.
void frame_bounds(CameraC& camera, const SceneBoundsC& bounds, float height_over_width,
                  const OrbitC& orbit);
