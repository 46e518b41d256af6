/*
 * Draws threads of drifting flares as textured quads that share one set of corner offsets.
 * Attributes bound by name supply the settings, and evaluate refreshes them before drawing. Both
 * draw and flare_centres take positions from for_each_flare, which restarts a local generator from
 * the item's fixed seed, so equal settings and time give equal positions. Each pass also leaves
 * the shared generator where its own draws ended, which affects whatever draws from it next.
 */
#include "wzr/scene/stream_item.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "animation/math/math_constants.h"
#include "wzr/scene/facing_quad.h"
#include "wzr/scene/item_random.h"
#include "wzr/scene/item_texture.h"

namespace {

// Where the threads start, in units of the radius × 0.01, on the node's xz plane.
constexpr float kOrigins[StreamItemC::kOriginCount][2] = {
    {-4, -3},  {18, 0},    {-22, -6}, {-2, -18}, {1, 8},     {-11, 17}, {10, 29},  {24, -18},
    {-31, 8},  {-15, -23}, {-9, 34},  {30, -6},  {-29, -21}, {27, 20},  {-24, 18}, {2, -31}};

// A float truncated toward zero, NaN as 0 and huge values held at a bound far below
// the 64-bit range, so the remainder below is always defined.
std::int64_t truncate_wide(float value) {
  constexpr double kBound = 4.0e18;
  // Written as a negated test so that NaN, which fails every comparison, also lands in this
  // branch.
  if (!(std::fabs(value) < kBound)) {
    return std::isnan(value) ? 0 : (value < 0 ? -static_cast<std::int64_t>(kBound)
                                              : static_cast<std::int64_t>(kBound));
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

// The seed is read through the member, since the parameter has been moved from by then, so random_
// must be initialised before seed_. A null generator is not allowed.
StreamItemC::StreamItemC(std::shared_ptr<ItemRandomC> random)
    : random_(std::move(random)), seed_(static_cast<std::uint32_t>(random_->next())) {
  attributes_.add_int("flares", &flares_);
  attributes_.add_int("speed", &speed_);
  attributes_.add_int("threads", &threads_);
  attributes_.add_flag("color_on", &color_on_);
  attributes_.add_colour("color_", &color_);
  attributes_.add_int_as_float("size_x", &size_x_);
  attributes_.add_int_as_float("size_y", &size_y_);
  attributes_.add_float("angle", &angle_);
  attributes_.add_file("texture", &texture_);
  attributes_.add_float("length_", &length_);
  attributes_.add_float("radius_", &radius_);
  attributes_.add_float("time_scale", &time_scale_);
  attributes_.add_float("time_shift", &time_shift_);
}

void StreamItemC::bind_custom_attributes() { attributes_.bind(*this); }

void StreamItemC::evaluate(std::int32_t scene_time, std::int32_t effect_time) {
  SceneItemC::evaluate(scene_time, effect_time);
  // Attributes are read at effect time, while the flares move with scene time.
  attributes_.evaluate(*this, effect_time);
}

template <typename Emit>
void StreamItemC::for_each_flare(std::int32_t scene_time, Emit&& emit) const {
  // A copy the loop keeps in registers; the module's generator is left where the draw ends.
  ItemRandomC random;
  random.seed(seed_);
  const float r = radius_ * 0.01f;
  // With scale 1 and shift 0, scene time 800 gives j_time 800 for the climb and k_time 8 for the
  // sway.
  const float j_time = static_cast<float>(scene_time) * time_scale_ + time_shift_;
  const float k_time = 0.01f * j_time;
  // A length under 0.1 leaves no room to climb: every flare stays at the origin's height.
  const std::int64_t climb = truncate_wide(length_ * 10.0f);
  const std::int64_t threads = std::clamp<std::int64_t>(threads_, 0, kMaxFlares);
  // Threads times flares never exceeds kMaxFlares; the test for zero threads also prevents a
  // division by zero.
  const std::int64_t flares =
      threads > 0 ? std::clamp<std::int64_t>(flares_, 0, kMaxFlares / threads) : 0;
  for (std::int64_t k = 0; k < threads; ++k) {
    // Threads beyond kOriginCount start again from the first origin.
    const float* origin = kOrigins[k % kOriginCount];
    const float ox = origin[0] * r;
    const float oz = origin[1] * r;
    for (std::int64_t j = 0; j < flares; ++j) {
      // Three draws per flare in a fixed order; adding or reordering one shifts the flares.
      const float dx = random.next_scaled(r * 10.0f);
      const float dy = random.next_scaled(r * 10.0f);
      const float i_phase = random.next_scaled(length_);
      const float x = std::sin(i_phase + k_time) + dx;
      // Adding j × pi flips the cosine's sign, so neighbouring flares in a thread sway in opposite
      // directions.
      const float y = std::cos(k_time + static_cast<float>(j) * kPi) + dy;
      // Climbs in sixteenths of a unit and wraps: length 100 gives 1000 steps, or 62.5 units.
      // Phase 0, j_time 800 and speed 10 give 8 × 16 = step 128, a height of 8.
      const std::int64_t step =
          climb != 0 ? truncate_wide((i_phase + j_time * static_cast<float>(speed_) * 0.001f) * 16.0f) % climb
                     : 0;
      emit(Vector3C(x - 5.0f + ox, y - 5.0f, static_cast<float>(step) * 0.0625f + oz));
    }
  }
  *random_ = random;
}

void StreamItemC::flare_centres(std::int32_t scene_time, std::vector<Vector3C>& out) const {
  out.clear();
  for_each_flare(scene_time, [&](const Vector3C& p) { out.push_back(p); });
}

void StreamItemC::draw(const ItemDrawArgsC& args) {
  // Saves the state changed below, so glPopAttrib can hand it back to the next item.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  const FacingQuadC quad = facing_quad_from_view(size_x_, size_y_, angle_);
  if (ImageImportableC* image = image_of(texture_)) {
    bind_item_texture(image, args.device);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glDisable(GL_CULL_FACE);
  // Flares write no depth, so they cannot hide one another.
  glDepthMask(GL_FALSE);
  if (color_on_) {
    glColor4f(color_.r, color_.g, color_.b, color_.a);
  } else {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  glBegin(GL_QUADS);
  // This runs between glBegin and glEnd, where only per-vertex calls are allowed; state changes
  // belong above.
  for_each_flare(args.scene_time, [&](const Vector3C& p) {
    for (int c = 0; c < 4; ++c) {
      glTexCoord2f(FacingQuadC::kTexCoords[c][0], FacingQuadC::kTexCoords[c][1]);
      const Vector3C v = p + quad.corner[c];
      glVertex3f(v.x, v.y, v.z);
    }
  });
  glEnd();
  glPopAttrib();
}
