/*
 * Draws a cloud of GL points that is regenerated from its seed on each draw rather than stored.
 * The constructor ties attribute names to the fields, evaluate refreshes those fields for the
 * effect time, and for_each_point turns them into coordinates for both draw and points, so the two
 * give the same cloud.
 */
#include "wzr/scene/point_noise_item.h"

#include <GL/gl.h>

#include <algorithm>
#include <utility>

#include "wzr/scene/item_random.h"

namespace {

float random_sign(ItemRandomC& random) { return (random.next() & 1) != 0 ? -1.0f : 1.0f; }

}  // namespace

PointNoiseItemC::PointNoiseItemC(std::shared_ptr<ItemRandomC> random) : random_(std::move(random)) {
  attributes_.add_int("scale_x", &scale_x_);
  attributes_.add_int("scale_y", &scale_y_);
  attributes_.add_int("scale_z", &scale_z_);
  attributes_.add_int("seed", &seed_);
  attributes_.add_colour("color_", &color_);
  attributes_.add_int("density", &density_);
}

void PointNoiseItemC::bind_custom_attributes() { attributes_.bind(*this); }

void PointNoiseItemC::evaluate(std::int32_t scene_time, std::int32_t effect_time) {
  SceneItemC::evaluate(scene_time, effect_time);
  attributes_.evaluate(*this, effect_time);
}

template <typename Emit>
void PointNoiseItemC::for_each_point(Emit&& emit) const {
  // A copy the loop keeps in registers; the module's generator is left where the draw ends.
  ItemRandomC random;
  random.seed(static_cast<std::uint32_t>(seed_));
  const std::int32_t count = std::clamp(density_, 0, kMaxPoints);
  for (std::int32_t i = 0; i < count; ++i) {
    // The order of draws defines the cloud: three signs, then x, y and z. Separate statements fix
    // that order, which function arguments would not.
    const float s1 = random_sign(random);
    const float s2 = random_sign(random);
    const float s3 = random_sign(random);
    const float x = random.next_scaled(static_cast<float>(scale_x_)) * s1;
    const float y = random.next_scaled(static_cast<float>(scale_y_)) * s2;
    const float z = random.next_scaled(static_cast<float>(scale_z_)) * s3;
    emit(x, y, z);
  }
  *random_ = random;
}

// Although const, this moves the shared generator just as a draw does, because for_each_point
// writes its final state back.
void PointNoiseItemC::points(std::vector<Vector3C>& out) const {
  out.clear();
  for_each_point([&](float x, float y, float z) { out.emplace_back(x, y, z); });
}

void PointNoiseItemC::draw(const ItemDrawArgsC&) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_TEXTURE_2D);
  glColor4f(color_.r, color_.g, color_.b, color_.a);
  glBegin(GL_POINTS);
  for_each_point([](float x, float y, float z) { glVertex3f(x, y, z); });
  glEnd();
  glPopAttrib();
}
