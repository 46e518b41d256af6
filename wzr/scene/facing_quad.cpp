#include "wzr/scene/facing_quad.h"

#include <GL/gl.h>

#include "animation/math/math_constants.h"
#include "animation/math/matrix3.h"
#include "animation/math/quat.h"

namespace {


}  // namespace

FacingQuadC make_facing_quad(const Vector3C& right, const Vector3C& up, float half_width,
                             float half_height, float roll_degrees) {
  Vector3C r = right;
  Vector3C u = up;
  if (roll_degrees != 0.0f) {
    // The axis is normalised: a node scale makes R × U longer than 1, and a longer
    // axis would give a quaternion that scales as well as turns.
    const QuatC q = QuatC::from_axis_angle(r.cross(u).normalize(), roll_degrees * kDegreesToRadians);
    Matrix3C turn;
    turn.set_rot(q);
    r = turn.transform_vector(r);
    u = turn.transform_vector(u);
  }
  const Vector3C x = r * half_width;
  const Vector3C y = u * half_height;
  FacingQuadC quad;
  quad.corner[0] = -x + y;
  quad.corner[1] = x + y;
  quad.corner[2] = x - y;
  quad.corner[3] = -x - y;
  return quad;
}

FacingQuadC facing_quad_from_view(float half_width, float half_height, float roll_degrees) {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  return make_facing_quad(Vector3C(m[0], m[4], m[8]), Vector3C(m[1], m[5], m[9]), half_width,
                          half_height, roll_degrees);
}
