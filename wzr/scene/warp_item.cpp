/*
 * Deforms a mesh by a function of effect time while its vertex array is being filled. The
 * constructor ties attribute names to the fields, binding and evaluating work on those attributes,
 * and filling runs the base fill first and then overwrites the positions it wrote. The mesh itself
 * is only read, so each fill starts again from the undeformed vertices.
 */
#include "wzr/scene/warp_item.h"

#include <algorithm>
#include <cmath>

#include "animation/math/math_constants.h"
#include "wzr/scene/mesh.h"

namespace {

constexpr const char* kParamNames[8] = {"_param01", "_param02", "_param03", "_param04",
                                        "_param05", "_param06", "_param07", "_param08"};

}  // namespace

WarpItemC::WarpItemC() {
  morph_changed_ = true;
  attributes_.add_int("_function", &function_);
  attributes_.add_float("_origin_x", &origin_.x);
  attributes_.add_float("_origin_y", &origin_.y);
  attributes_.add_float("_origin_z", &origin_.z);
  attributes_.add_int("_timeshift", &time_shift_);
  attributes_.add_float("_speed", &speed_);
  for (std::size_t i = 0; i < params_.size(); ++i) {
    attributes_.add_float(kParamNames[i], &params_[i]);
  }
}

void WarpItemC::bind_custom_attributes() { attributes_.bind(*this); }

void WarpItemC::evaluate(std::int32_t scene_time, std::int32_t effect_time) {
  SceneItemC::evaluate(scene_time, effect_time);
  attributes_.evaluate(*this, effect_time);
}

Vector3C WarpItemC::deform(const Vector3C& p, std::int32_t effect_time) const {
  const float wavelength = params_[1];
  // A wavelength of 0 has no wave.
  if (function_ != kWave || wavelength == 0.0f) {
    return p;
  }
  // Before the time shift the wave runs backwards in time rather than jumping.
  const auto since_shift = static_cast<float>(std::int64_t{effect_time} - time_shift_);
  const float amplitude = params_[0];
  // With param01 = 10, param02 = 100 and no time elapsed, a point at x = 25 gets sin(π / 2) = 1
  // and rises by 10.
  return Vector3C(p.x, p.y,
                  p.z + amplitude * std::sin(p.x * kTwoPi / wavelength +
                                             since_shift * speed_ * 0.002f));
}

bool WarpItemC::fill_array(const ItemDrawArgsC& args) {
  if (!SceneItemC::fill_array(args)) {
    return false;
  }
  const MeshC* mesh = get_mesh();
  if (mesh == nullptr || array_vertex_count_ == 0) {
    return true;
  }
  // The plain fill wrote every corner; its position is the last three floats.
  const std::size_t stride = array_.size() / array_vertex_count_;
  const std::int32_t vertices = mesh->get_vertex_count();
  // The smaller count keeps the writes inside the array and the face index reads inside the mesh.
  const std::int32_t corners =
      std::min<std::int32_t>(static_cast<std::int32_t>(array_vertex_count_), mesh->get_face_count() * 3);
  for (std::int32_t i = 0; i < corners; ++i) {
    const std::int32_t v = mesh->get_face_index(i);
    if (v < 0 || v >= vertices) {
      continue;
    }
    // The wave's phase is measured from the origin, so the point is moved into the origin's frame
    // and back.
    const Vector3C p = deform(mesh->get_vertex(v) - origin_, args.effect_time) + origin_;
    float* out = array_.data() + static_cast<std::size_t>(i) * stride + stride - 3;
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
  }
  return true;
}
