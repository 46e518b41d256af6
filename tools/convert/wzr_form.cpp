#include "tools/convert/wzr_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/printable_text.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"
#include "wzr/scene/wzr_scene.h"

namespace {

// Matrices here are for row vectors as Matrix3C's (p' = p x M), in double: rows 0-2 the
// linear part, t the translation.
struct Affine {
  std::array<std::array<double, 3>, 3> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<double, 3> t{0, 0, 0};

  static Affine of(const Matrix3C& matrix) {
    Affine a;
    for (int r = 0; r < 3; ++r) {
      a.m[r] = {matrix.m[r].x, matrix.m[r].y, matrix.m[r].z};
    }
    a.t = {matrix.m[3].x, matrix.m[3].y, matrix.m[3].z};
    return a;
  }
  double determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }
  // This, then other.
  Affine operator*(const Affine& other) const {
    Affine out;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        out.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c];
      }
    }
    out.t = other.apply(t);
    return out;
  }
  std::array<double, 3> apply_linear(const std::array<double, 3>& p) const {
    return {p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0],
            p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1],
            p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2]};
  }
  std::array<double, 3> apply(const std::array<double, 3>& p) const {
    const auto l = apply_linear(p);
    return {l[0] + t[0], l[1] + t[1], l[2] + t[2]};
  }
  // The caller has checked that the determinant is not 0.
  Affine inverse() const {
    const double det = determinant();
    Affine out;
    out.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    const auto moved = out.apply_linear(t);
    out.t = {-moved[0], -moved[1], -moved[2]};
    return out;
  }
};

Vector3C to_vector(const std::array<double, 3>& p) {
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}
std::array<double, 3> of_vector(const Vector3C& v) { return {v.x, v.y, v.z}; }

// The matrix of a rotation as Matrix3C::set_rot makes it, from a quaternion made unit.
Affine rotation_of(const QuatC& q) {
  Matrix3C matrix;
  matrix.set_rot(q.normalize());
  return Affine::of(matrix);
}

// The unit quaternion whose set_rot matrix is the rotation r.
QuatC quat_of(const Affine& r) {
  const auto& m = r.m;
  const double trace = m[0][0] + m[1][1] + m[2][2];
  double x, y, z, w;
  if (trace > 0.0) {
    const double s = 2.0 * std::sqrt(1.0 + trace);
    w = 0.25 * s;
    x = (m[2][1] - m[1][2]) / s;
    y = (m[0][2] - m[2][0]) / s;
    z = (m[1][0] - m[0][1]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
    w = (m[2][1] - m[1][2]) / s;
    x = 0.25 * s;
    y = (m[0][1] + m[1][0]) / s;
    z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
    w = (m[0][2] - m[2][0]) / s;
    x = (m[0][1] + m[1][0]) / s;
    y = 0.25 * s;
    z = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
    w = (m[1][0] - m[0][1]) / s;
    x = (m[0][2] + m[2][0]) / s;
    y = (m[1][2] + m[2][1]) / s;
    z = 0.25 * s;
  }
  const double length = std::sqrt(x * x + y * y + z * z + w * w);
  return {static_cast<float>(x / length), static_cast<float>(y / length),
          static_cast<float>(z / length), static_cast<float>(w / length)};
}

Affine transposed(const Affine& a) {
  Affine out;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out.m[r][c] = a.m[c][r];
    }
  }
  return out;
}

// The node transform of the WZR form (see SceneFileC's node matrix): position, rotation,
// scale along the axes the scale axis turns to.
struct NodeTransformC {
  Vector3C position;
  QuatC rotation;
  Vector3C scale{1.0f, 1.0f, 1.0f};
  QuatC scale_axis;
};

// Splits an invertible affine matrix into inverse(Q) x S x Q x R x T: the rotation R is the
// orthogonal factor of the linear part's polar decomposition (with the mirror, if any,
// moved into a negative scale), and the symmetric stretch left is turned onto its axes.
NodeTransformC decompose(const Affine& a) {
  NodeTransformC out;
  out.position = to_vector(a.t);
  Affine u = a;
  u.t = {0, 0, 0};
  for (int i = 0; i < 100; ++i) {
    const Affine inverse_transposed = transposed(u.inverse());
    Affine next;
    double change = 0.0;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        next.m[r][c] = 0.5 * (u.m[r][c] + inverse_transposed.m[r][c]);
        change = std::max(change, std::fabs(next.m[r][c] - u.m[r][c]));
      }
    }
    u = next;
    if (change < 1e-15) {
      break;
    }
  }
  double sign = 1.0;
  if (u.determinant() < 0.0) {
    sign = -1.0;
    for (auto& row : u.m) {
      for (double& v : row) {
        v = -v;
      }
    }
  }
  // A = K x U, so K = A x transpose(U); with a mirror, -K.
  Affine linear = a;
  linear.t = {0, 0, 0};
  Affine k = linear * transposed(u);
  for (auto& row : k.m) {
    for (double& v : row) {
      v *= sign;
    }
  }
  // Jacobi rotations diagonalise the symmetric K = V x D x transpose(V).
  Affine v;
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = std::fabs(k.m[0][1]) + std::fabs(k.m[0][2]) + std::fabs(k.m[1][2]);
    if (off < 1e-15) {
      break;
    }
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (std::fabs(k.m[p][q]) < 1e-300) {
          continue;
        }
        const double theta = (k.m[q][q] - k.m[p][p]) / (2.0 * k.m[p][q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int r = 0; r < 3; ++r) {
          const double kp = k.m[r][p];
          const double kq = k.m[r][q];
          k.m[r][p] = c * kp - s * kq;
          k.m[r][q] = s * kp + c * kq;
        }
        for (int r = 0; r < 3; ++r) {
          const double kp = k.m[p][r];
          const double kq = k.m[q][r];
          k.m[p][r] = c * kp - s * kq;
          k.m[q][r] = s * kp + c * kq;
        }
        for (int r = 0; r < 3; ++r) {
          const double vp = v.m[r][p];
          const double vq = v.m[r][q];
          v.m[r][p] = c * vp - s * vq;
          v.m[r][q] = s * vp + c * vq;
        }
      }
    }
  }
  if (v.determinant() < 0.0) {
    for (int r = 0; r < 3; ++r) {
      v.m[r][2] = -v.m[r][2];
    }
  }
  // K = Q^T x S x Q with Q = transpose(V); a stretch along the axes themselves (Q the
  // identity) is the common case and is kept exactly.
  out.scale = {static_cast<float>(sign * k.m[0][0]), static_cast<float>(sign * k.m[1][1]),
               static_cast<float>(sign * k.m[2][2])};
  out.scale_axis = quat_of(transposed(v));
  out.rotation = quat_of(u);
  return out;
}

// The plain export's world matrix of an item, from its decomposed transform with unit
// rotations (the player turns rotations made unit too), mirrored when its node matrix is.
Affine world_of_item(const SceneItemC& item) {
  const Affine axis = rotation_of(item.get_scale_axis());
  Affine scaling;
  const Vector3C& s = item.get_scale();
  scaling.m = {{{s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}}};
  Affine turn = rotation_of(item.get_rotation());
  if (item.get_node_matrix().determinant() < 0.0f) {
    for (auto& row : turn.m) {
      for (double& v : row) {
        v = -v;
      }
    }
  }
  Affine placed;
  placed.t = of_vector(item.get_position());
  // The scale axis of a plain export may be the zero quaternion ("0 0 0" and angle 0).
  const QuatC& q = item.get_scale_axis();
  const bool no_axis = q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f;
  const Affine stretch = no_axis ? scaling : axis.inverse() * scaling * axis;
  return stretch * turn * placed;
}

std::string node_error(const SceneObjectC& node, const std::string& what) {
  return "node \"" + korv::printable_text(node.get_name()) + "\": " + what;
}

// The roll the player's look-at needs so that the camera's up is that of world, whose
// rows are the camera's axes (it looks along -z, y up).
float roll_of(const Affine& world) {
  const Vector3C back = to_vector(world.m[2]).normalize();
  const Vector3C up = to_vector(world.m[1]);
  const Vector3C side = Vector3C(0.0f, 0.0f, 1.0f).cross(back).normalize();
  const Vector3C level_up = back.cross(side).normalize();
  const Vector3C true_up = (up - back * up.dot(back)).normalize();
  return std::atan2(level_up.cross(true_up).dot(back), level_up.dot(true_up));
}

class WzrFormC {
 public:
  explicit WzrFormC(WzrSceneC& scene) : scene_(scene) {}

  bool run(std::string& error) {
    if (!check_parent_names(error) || !attach_orphans(error)) {
      return false;
    }
    for_each_node(scene_.roots, [&](SceneObjectC* node) { nodes_.push_back(node); });
    for (SceneObjectC* node : nodes_) {
      if (node->get_type() == SCENE_TYPE_ITEM) {
        const Affine world = world_of_item(static_cast<SceneItemC&>(*node));
        // Singular up to the rounding of the float values it is made of.
        double size = 0.0;
        for (const auto& row : world.m) {
          for (const double v : row) {
            size = std::max(size, std::fabs(v));
          }
        }
        const double det = world.determinant();
        if (!std::isfinite(det) || !std::isfinite(size) || !(std::fabs(det) > 1e-7 * size * size * size)) {
          error = node_error(*node, "its transform is singular (a scale of 0) or not finite, so its "
                                    "vertices cannot be put into its own space");
          return false;
        }
        world_[node] = world;
      }
    }
    place_items(scene_.roots, Affine(), nullptr);
    place_cameras();
    return true;
  }

 private:
  // A parent name that leads, name after name, back to the node itself is a cycle the
  // player's placing of cameras would never leave.
  bool check_parent_names(std::string& error) {
    std::vector<SceneObjectC*> all;
    for_each_node(scene_.roots, [&](SceneObjectC* node) { all.push_back(node); });
    std::unordered_map<std::string, SceneObjectC*> first_named;
    for (SceneObjectC* node : all) {
      first_named.try_emplace(node->get_name(), node);
    }
    for (SceneObjectC* start : all) {
      std::unordered_set<const SceneObjectC*> seen{start};
      const SceneObjectC* at = start;
      while (!at->get_parent_name().empty()) {
        const auto found = first_named.find(at->get_parent_name());
        if (found == first_named.end()) {
          break;
        }
        at = found->second;
        if (!seen.insert(at).second) {
          error = node_error(*start, "its parents, followed by name, come back to \"" +
                                         korv::printable_text(at->get_name()) + "\" (a parent cycle)");
          return false;
        }
      }
    }
    return true;
  }

  // A node the export lists before its parent was put at the root: it goes under it,
  // unless that would nest the tree deeper than the reader takes it.
  bool attach_orphans(std::string&) {
    std::unordered_map<const SceneObjectC*, SceneObjectC*> parent_of;
    std::unordered_map<std::string, SceneObjectC*> first_named;
    std::vector<std::pair<SceneObjectC*, SceneObjectC*>> stack;  // node, parent
    for (auto it = scene_.roots.rbegin(); it != scene_.roots.rend(); ++it) {
      stack.emplace_back(it->get(), nullptr);
    }
    while (!stack.empty()) {
      auto [node, parent] = stack.back();
      stack.pop_back();
      parent_of[node] = parent;
      first_named.try_emplace(node->get_name(), node);
      const SceneObjectList& children = node->get_children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        stack.emplace_back(it->get(), node);
      }
    }
    auto depth = [&](const SceneObjectC* node) {
      int levels = 0;
      for (; node != nullptr; node = parent_of.at(node)) {
        ++levels;
      }
      return levels;
    };
    for (std::size_t i = 0; i < scene_.roots.size();) {
      SceneObjectC* node = scene_.roots[i].get();
      const auto named = node->get_parent_name().empty() ? first_named.end()
                                                         : first_named.find(node->get_parent_name());
      SceneObjectC* parent = named == first_named.end() ? nullptr : named->second;
      bool inside = false;
      for (const SceneObjectC* up = parent; up != nullptr && !inside; up = parent_of.at(up)) {
        inside = up == node;
      }
      if (parent == nullptr || inside || depth(parent) + subtree_height(*node) > kMaxTreeDepth) {
        ++i;
        continue;
      }
      std::unique_ptr<SceneObjectC> moved = std::move(scene_.roots[i]);
      scene_.roots.erase(scene_.roots.begin() + static_cast<std::ptrdiff_t>(i));
      parent_of[node] = parent;
      parent->add_child(std::move(moved));
    }
    return true;
  }

  static int subtree_height(const SceneObjectC& root) {
    int height = 0;
    std::vector<std::pair<const SceneObjectC*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
      const auto [node, level] = stack.back();
      stack.pop_back();
      height = std::max(height, level);
      for (const auto& child : node->get_children()) {
        stack.emplace_back(child.get(), level + 1);
      }
    }
    return height;
  }

  // Each item's transform becomes relative to the nearest item above it (camera nodes
  // are drawn without a transform of their own), its vertices relative to itself.
  void place_items(const SceneObjectList& list, const Affine& parent_world,
                   const SceneObjectC* parent) {
    for (const auto& node : list) {
      Affine world = parent_world;
      if (node->get_type() == SCENE_TYPE_ITEM) {
        auto& item = static_cast<SceneItemC&>(*node);
        world = world_.at(node.get());
        const Affine relative = world * parent_world.inverse();
        const NodeTransformC local = decompose(relative);
        item.set_position(local.position);
        item.set_rotation(local.rotation);
        item.set_scale(local.scale);
        item.set_scale_axis(local.scale_axis);
        // The node matrix now says what the node's own transform is, as the reader
        // makes it from a scene in the WZR form.
        Matrix3C matrix;
        for (int r = 0; r < 3; ++r) {
          matrix.m[r] = to_vector(relative.m[r]);
        }
        matrix.m[3] = to_vector(relative.t);
        item.set_node_matrix(matrix);
        to_node_space(item, world.inverse());
        if (parent != nullptr && parent->get_type() == SCENE_TYPE_CAMERA_ITEM) {
          const Affine camera = Affine::of(parent->get_node_matrix());
          if (std::fabs(camera.determinant()) > 1e-30) {
            tracks_to_parent(item, camera * parent_world.inverse());
          }
        }
      }
      place_items(node->get_children(), world, node.get());
    }
  }

  // The tracks of a camera's child are relative to the camera, which the player does not
  // draw with a transform: they become relative to the item drawn above, by the
  // camera's transform at the export's frame (change: from the camera's space to it).
  static void tracks_to_parent(SceneItemC& item, const Affine& change) {
    if (Point3TrackC* track = item.get_position_track()) {
      for (std::int32_t k = 0; k < track->get_key_count(); ++k) {
        Point3KeyC& key = *track->get_key(k);
        key.value = to_vector(change.apply(of_vector(key.value)));
      }
      track->prepare();
    }
    if (RotationTrackC* track = item.get_rotation_track(); track != nullptr && track->get_key_count() > 0) {
      // Key i turns by the keys before it, then by itself: the first key takes the
      // change after it, the others are turned into the changed frame.
      const QuatC c = decompose(change).rotation;
      const QuatC inverse_c{-c.x, -c.y, -c.z, c.w};
      for (std::int32_t k = 0; k < track->get_key_count(); ++k) {
        RotationKeyC& key = *track->get_key(k);
        const QuatC q = QuatC::from_axis_angle(key.axis.normalize(), key.angle);
        const QuatC changed = k == 0 ? q * c : inverse_c * q * c;
        Vector3C axis;
        float angle = 0.0f;
        changed.to_axis_angle(axis, angle);
        if (k > 0) {
          angle = key.angle;  // the same turn about the turned axis, whole turns kept
          const Vector3C unit = key.axis.normalize();
          const QuatC turned = inverse_c * QuatC{unit.x, unit.y, unit.z, 0.0f} * c;
          axis = {turned.x, turned.y, turned.z};
        }
        key.axis = axis;
        key.angle = angle;
      }
      track->prepare(false);
    }
  }

  void to_node_space(SceneItemC& item, const Affine& inverse) {
    const std::int32_t index = item.get_mesh_index();
    if (index > 0 && static_cast<std::size_t>(index) < scene_.meshes.size() &&
        meshes_done_.insert(index).second) {
      MeshC& mesh = *scene_.meshes[static_cast<std::size_t>(index)];
      for (std::int32_t v = 0; v < mesh.get_vertex_count(); ++v) {
        mesh.set_vertex(v, to_vector(inverse.apply(of_vector(mesh.get_vertex(v)))));
      }
      mesh.finish();
    }
    for (std::vector<Vector3C>& target : item.get_morph_targets()) {
      for (Vector3C& p : target) {
        p = to_vector(inverse.apply(of_vector(p)));
      }
    }
  }

  // Cameras: the player adds the world positions of the camera's parents (their
  // positions only) to its eye and target, so both become relative to that sum; the
  // camera's turn about its viewing axis becomes its roll track.
  void place_cameras() {
    for (std::size_t i = 0; i < scene_.cameras.size(); ++i) {
      CameraC& camera = *scene_.cameras[i];
      const Vector3C offset = camera.get_world_position(scene_.roots, 0);
      const SceneObjectC* parent = camera.get_parent_name().empty()
                                       ? nullptr
                                       : find_node_by_name(scene_.roots, camera.get_parent_name());
      const auto found = parent != nullptr ? world_.find(parent) : world_.end();
      const bool has_parent = found != world_.end();
      const Affine parent_world = has_parent ? found->second : Affine();
      Affine world = Affine::of(camera.get_node_matrix());
      camera.set_position(camera.get_position() - offset);
      camera.set_target_position(camera.get_target_position() - offset);
      if (Point3TrackC* track = camera.get_position_track()) {
        for (std::int32_t k = 0; k < track->get_key_count(); ++k) {
          Point3KeyC& key = *track->get_key(k);
          // Keys are relative to the parent, which may turn.
          key.value = to_vector(parent_world.apply(of_vector(key.value))) - offset;
        }
        track->prepare();
      }
      if (Point3TrackC* track = camera.get_target_track()) {
        for (std::int32_t k = 0; k < track->get_key_count(); ++k) {
          track->get_key(k)->value = track->get_key(k)->value - offset;
        }
        track->prepare();
      }
      if (camera.get_roll_track() != nullptr) {
        continue;
      }
      auto roll = std::make_unique<FloatTrackC>();
      roll->set_interpolation(TRACK_LINEAR);
      if (const RotationTrackC* rotation = camera.get_rotation_track();
          rotation != nullptr && rotation->get_key_count() > 0) {
        float previous = 0.0f;
        for (std::int32_t k = 0; k < rotation->get_key_count(); ++k) {
          const std::int32_t time = rotation->get_key(k)->time;
          Affine turned = rotation_of(rotation->evaluate(time));
          turned = turned * parent_world;
          float value = roll_of(turned);
          // Whole turns are added so that the roll never jumps by one.
          constexpr float kTurn = 6.28318530718f;
          if (k > 0) {
            value += kTurn * std::round((previous - value) / kTurn);
          }
          previous = value;
          FloatKeyC& key = roll->new_key();
          key.time = time;
          key.value = value;
        }
      } else {
        FloatKeyC& key = roll->new_key();
        key.value = roll_of(world);
      }
      roll->prepare();
      camera.set_roll_track(std::move(roll));
      camera.set_rotation_track(nullptr);
      camera.set_roll(0.0f);
    }
  }

  WzrSceneC& scene_;
  std::vector<SceneObjectC*> nodes_;
  std::unordered_map<const SceneObjectC*, Affine> world_;
  std::set<std::int32_t> meshes_done_;
};

}  // namespace

bool bring_to_wzr_form(WzrSceneC& scene, std::string& error) {
  return WzrFormC(scene).run(error);
}
