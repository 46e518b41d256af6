#include "wzr/view/scene_framing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/math/saturate.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/scene_item.h"
#include "wzr/tracks/point3_track.h"
#include "wzr/tracks/rotation_track.h"
#include "wzr/scene/wzr_scene.h"

namespace {

// A 4 x 4 matrix in OpenGL's column order, composed the way the player composes a
// node's transform on the model-view stack.
struct Matrix4C {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  Matrix4C operator*(const Matrix4C& other) const {
    Matrix4C product;
    for (int column = 0; column < 4; ++column) {
      for (int row = 0; row < 4; ++row) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) {
          sum += m[k * 4 + row] * other.m[column * 4 + k];
        }
        product.m[column * 4 + row] = sum;
      }
    }
    return product;
  }
  Vector3C transform(const Vector3C& p) const {
    return {static_cast<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
            static_cast<float>(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
            static_cast<float>(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
  }
};

Matrix4C translation(const Vector3C& p) {
  Matrix4C t;
  t.m[12] = p.x;
  t.m[13] = p.y;
  t.m[14] = p.z;
  return t;
}

Matrix4C scaling(const Vector3C& s) {
  Matrix4C t;
  t.m[0] = s.x;
  t.m[5] = s.y;
  t.m[10] = s.z;
  return t;
}

// As glRotatef(angle in radians, axis).
Matrix4C rotation(double angle, Vector3C axis) {
  axis = axis.normalize();
  if (axis.length() == 0.0f) {
    return {};
  }
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double x = axis.x, y = axis.y, z = axis.z;
  Matrix4C r;
  r.m[0] = x * x * (1 - c) + c;
  r.m[1] = y * x * (1 - c) + z * s;
  r.m[2] = x * z * (1 - c) - y * s;
  r.m[4] = x * y * (1 - c) - z * s;
  r.m[5] = y * y * (1 - c) + c;
  r.m[6] = y * z * (1 - c) + x * s;
  r.m[8] = x * z * (1 - c) + y * s;
  r.m[9] = y * z * (1 - c) - x * s;
  r.m[10] = z * z * (1 - c) + c;
  return r;
}

// The player issues scene rotations with the angle negated (sense 1) and the scale
// axis turned back with sense -1.
Matrix4C rotation(const QuatC& q, float sense) {
  Vector3C axis;
  float angle = 0.0f;
  q.to_axis_angle(axis, angle);
  return rotation(-static_cast<double>(sense) * angle, axis);
}

const MeshC* mesh_of(const WzrSceneC& scene, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < scene.meshes.size()
             ? scene.meshes[static_cast<std::size_t>(index)].get()
             : nullptr;
}

// The node's transform at time, from its tracks where it has them; the node itself is
// left as it is (its static values are what a scene writer writes).
Matrix4C node_matrix(const SceneItemC& item, std::int32_t time) {
  const Vector3C position =
      item.get_position_track() != nullptr ? item.get_position_track()->evaluate(time) : item.get_position();
  const QuatC turn =
      item.get_rotation_track() != nullptr ? item.get_rotation_track()->evaluate(time) : item.get_rotation();
  const Vector3C scale =
      item.get_scale_track() != nullptr ? item.get_scale_track()->evaluate(time) : item.get_scale();
  const QuatC scale_axis = item.get_scale_axis_track() != nullptr
                               ? item.get_scale_axis_track()->evaluate(time)
                               : item.get_scale_axis();
  return translation(position) * rotation(turn, 1.0f) * rotation(scale_axis, 1.0f) * scaling(scale) *
         rotation(scale_axis, -1.0f);
}

// The transform the player draws node with at time: its ancestors' and its own; false
// when node is not in the tree below nodes.
bool drawing_matrix(const SceneObjectList& nodes, const SceneObjectC& node, const Matrix4C& parent,
                    std::int32_t time, Matrix4C& matrix) {
  // The reader's limit on the tree's depth bounds this recursion.
  for (const auto& candidate : nodes) {
    const Matrix4C own = candidate->get_type() == SCENE_TYPE_ITEM
                             ? parent * node_matrix(static_cast<const SceneItemC&>(*candidate), time)
                             : parent;
    if (candidate.get() == &node) {
      matrix = own;
      return true;
    }
    if (drawing_matrix(candidate->get_children(), node, own, time, matrix)) {
      return true;
    }
  }
  return false;
}

void add_point(const Matrix4C& matrix, const Vector3C& point, SceneBoundsC& bounds) {
  const Vector3C p = matrix.transform(point);
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
    bounds.add(p);
  }
}

void add_mesh(const Matrix4C& matrix, const MeshC& mesh, SceneBoundsC& bounds) {
  for (std::int32_t i = 0; i < mesh.get_vertex_count(); ++i) {
    add_point(matrix, mesh.get_vertex(i), bounds);
  }
}

bool has_tracks(const SceneItemC& item) {
  return item.get_position_track() != nullptr || item.get_rotation_track() != nullptr ||
         item.get_scale_track() != nullptr || item.get_scale_axis_track() != nullptr || item.has_morph();
}

// Adds the node's vertices (and its subtree's) placed at time. After the first sample
// only nodes that move (by a track of their own or of an ancestor) can add anything.
void add_node(const WzrSceneC& scene, const SceneObjectC& node, const Matrix4C& parent,
              std::int32_t time, bool first_sample, bool moving, SceneBoundsC& bounds) {
  Matrix4C matrix = parent;
  if (node.get_type() == SCENE_TYPE_ITEM) {
    const auto& item = static_cast<const SceneItemC&>(node);
    moving = moving || has_tracks(item);
    matrix = parent * node_matrix(item, time);
    if (first_sample || moving) {
      if (const MeshC* mesh = mesh_of(scene, item.get_mesh_index())) {
        add_mesh(matrix, *mesh, bounds);
      }
      // A morphing mesh moves between its targets: all of them count.
      for (const auto& target : item.get_morph_targets()) {
        for (const Vector3C& point : target) {
          add_point(matrix, point, bounds);
        }
      }
    }
  }
  // The reader's limit on the tree's depth bounds this recursion.
  for (const auto& child : node.get_children()) {
    add_node(scene, *child, matrix, time, first_sample, moving, bounds);
  }
}

}  // namespace

void SceneBoundsC::add(const Vector3C& p) {
  if (empty) {
    min = max = p;
    empty = false;
    return;
  }
  min = Vector3C(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
  max = Vector3C(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

Vector3C SceneBoundsC::centre() const { return empty ? Vector3C() : (min + max) * 0.5f; }

float SceneBoundsC::radius() const {
  const float r = empty ? 1.0f : (max - min).length() * 0.5f;
  // A single point or a flat line still needs a view around it.
  return std::isfinite(r) && r > 1e-6f ? r : 1.0f;
}

SceneBoundsC scene_bounds(const WzrSceneC& scene, const std::vector<std::int32_t>& scene_times) {
  SceneBoundsC bounds;
  for (std::size_t k = 0; k < scene_times.size(); ++k) {
    for (const auto& root : scene.roots) {
      add_node(scene, *root, Matrix4C(), scene_times[k], k == 0, false, bounds);
    }
  }
  return bounds;
}

std::vector<std::int32_t> frame_range_samples(const WzrSceneC& scene, int count) {
  const double start = static_cast<double>(scene.first_frame) * scene.ticks_per_frame;
  const double end = std::max(static_cast<double>(scene.last_frame) * scene.ticks_per_frame, start);
  std::vector<std::int32_t> times;
  const int steps = end > start ? std::max(count, 2) : 1;
  for (int k = 0; k < steps; ++k) {
    const double t = steps == 1 ? start : start + (end - start) * k / (steps - 1);
    times.push_back(truncate_to_i32(t));
  }
  return times;
}

void frame_bounds(CameraC& camera, const SceneBoundsC& bounds, float height_over_width,
                  const OrbitC& orbit) {
  const float radius = bounds.radius();
  const double tan_across = std::tan(kViewerFieldOfView * 0.5);
  const double tan_up = tan_across * (height_over_width > 0.0f ? height_over_width : 1.0f);
  // The sphere fits the narrower of the two half angles, with a margin.
  const double half_angle = std::atan(std::min(tan_across, tan_up));
  const double distance = radius / std::sin(half_angle) * 1.05 * std::max(orbit.zoom, 0.05f);
  const double pitch = std::clamp(static_cast<double>(orbit.pitch), -1.55, 1.55);
  const Vector3C direction(static_cast<float>(std::cos(pitch) * std::cos(orbit.yaw)),
                           static_cast<float>(std::cos(pitch) * std::sin(orbit.yaw)),
                           static_cast<float>(std::sin(pitch)));
  const Vector3C centre = bounds.centre();
  camera.set_position(centre + direction * static_cast<float>(distance));
  camera.set_target_position(centre);
  camera.set_roll(0.0f);
  camera.set_field_of_view(kViewerFieldOfView);
  // The player draws from near + 1 to far.
  const double near_plane = std::max(distance - radius * 1.1, distance * 0.001);
  camera.set_near(static_cast<float>(near_plane - 1.0));
  camera.set_far(static_cast<float>(distance + radius * 1.1));
}


SceneBoundsC node_world_bounds(const WzrSceneC& scene, const SceneObjectC& node, std::int32_t time) {
  SceneBoundsC bounds;
  Matrix4C matrix;
  if (node.get_type() != SCENE_TYPE_ITEM || !drawing_matrix(scene.roots, node, Matrix4C(), time, matrix)) {
    return bounds;
  }
  if (const MeshC* mesh = mesh_of(scene, static_cast<const SceneItemC&>(node).get_mesh_index())) {
    add_mesh(matrix, *mesh, bounds);
  }
  return bounds;
}
