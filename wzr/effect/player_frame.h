// What one frame of the WZR Player draws, as its parameters give it at one time: the
// layout rectangle, the border, the projection and the camera's view, the fog, the
// lights and the drawing mode. The effect computes it without OpenGL (so it can be
// checked without a context), then its drawing steps issue it.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/math/box2.h"
#include "animation/math/color.h"
#include "animation/math/matrix2.h"
#include "animation/math/vector2.h"
#include "animation/math/vector3.h"

class CameraC;
class WzrImporterC;

struct WzrPlayerFrameC {
  // The perspective the camera sees through, in the terms of ViewportC::set_perspective.
  struct ProjectionC {
    float fov_degrees = 0.0f;
    float aspect = 1.0f;
    float near_plane = 0.0f;
    float far_plane = 0.0f;
  };
  // The camera's view: from eye towards target with up, rolled about the viewing axis
  // by roll radians.
  struct ViewC {
    Vector3C eye;
    Vector3C target;
    Vector3C up{0.0f, 0.0f, 1.0f};
    float roll = 0.0f;
  };
  // Fog mode 0 is no fog; otherwise OpenGL's GL_LINEAR, GL_EXP or GL_EXP2.
  struct FogC {
    std::int32_t mode = 0;
    ColorC color{1.0f, 1.0f, 1.0f, 1.0f};
    float density = 0.05f;
    float start = 100.0f;
    float end = 1000.0f;
  };
  // One OpenGL light, numbered by its place in the list. A light switched off is
  // issued as off.
  struct LightC {
    bool enabled = false;
    float constant_attenuation = 0.0f;
    float linear_attenuation = 0.0f;
    float quadratic_attenuation = 0.0f;
    float diffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // colour times intensity
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  };

  WzrImporterC* scene = nullptr;  // the scene file drawn; null: none
  std::int32_t effect_time = 0;
  std::int32_t scene_time = 0;  // in the scene file's ticks
  Matrix2C layout;              // the effect's scale, then its position
  Box2C rectangle;              // the layout rectangle: viewport and orthographic projection
  float aspect = 1.0f;
  std::int32_t mode = 0;
  ColorC wire_color{1.0f, 1.0f, 1.0f, 1.0f};  // its alpha scales every node's opacity

  bool border = false;
  ColorC border_color;
  Vector2C border_corners[4];  // lower left, lower right, upper right, upper left

  FogC fog;

  std::uint8_t lighting = 1;  // the Render gizmo's lighting switch

  // The camera chosen; null: the scene is not drawn. The projection, the view and the
  // lights are computed only for a frame with a camera that has somewhere to draw.
  CameraC* camera = nullptr;
  ProjectionC projection;
  ViewC view;
  std::vector<LightC> lights;  // the lights issued, at most as many as OpenGL names
};
