// "Attributes" of the WZR Player effect: rectangle size, the scene's playing speed,
// camera, drawing mode, wire colour and the scene file. A new scene file rebuilds the
// effect's lists of light and custom attribute gizmos and the camera choices; a new
// "FPS" sets the scene file's time scale.
#pragma once

#include "animation/math/color.h"
#include "animation/math/vector2.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "wzr/effect/draw_mode.h"
#include "wzr/gizmos/param_table_gizmo.h"

class CameraC;
class LightGizmoC;
class WzrImporterC;
class WzrPlayerEffectC;

class AttributeGizmoC : public ParamTableGizmoC {
 public:
  enum : i32 { SIZE = 0, FPS = 1, CAMERA = 2, MODE = 3, WIREFRAME_COLOR = 4, SCENE = 5 };

  // effect may be null (a gizmo made on its own has no lists to fill).
  AttributeGizmoC(WzrPlayerEffectC* effect, i32 id);
  explicit AttributeGizmoC(RestorableC* origin) : ParamTableGizmoC(origin, 1) {}

  AttributeGizmoC* create() override;
  AttributeGizmoC* create(RestorableC* origin) override;
  void restore(RestorableC* source) override;
  // 5 ("Scene"): the effect's light and attribute gizmo lists and the camera labels are
  // rebuilt from the scene; 1 ("FPS"): the scene file's time scale becomes frame speed
  // / FPS. Then the base passes the change on to the effect.
  u32 update_notify(i32 param_id, i32 time) override;

  // 29: lists a node's custom attribute gizmo with the effect.
  virtual void add_custom_attributes(GizmoBaseC* gizmo);
  // 30: lists a light's gizmo with the effect.
  virtual void add_light_gizmo(LightGizmoC* gizmo);

  Vector2C get_size(i32 time);
  i32 get_fps(i32 time);
  i32 get_mode(i32 time);
  ColorC get_wire_color(i32 time);
  // The scene's camera whose index is the "Camera" value; null without a scene.
  CameraC* get_camera(i32 time);
  // The importer of the "Scene" file in force at time; null when there is none (or the
  // file's importer is not a WZR scene).
  WzrImporterC* get_file(i32 time);

  Vector2ParamC* get_size_param() { return param<Vector2ParamC>(SIZE); }
  IntParamC* get_fps_param() { return param<IntParamC>(FPS); }
  IntParamC* get_camera_param() { return param<IntParamC>(CAMERA); }
  IntParamC* get_mode_param() { return param<IntParamC>(MODE); }
  ColorParamC* get_wire_color_param() { return param<ColorParamC>(WIREFRAME_COLOR); }
  FileParamC* get_scene_param() { return param<FileParamC>(SCENE); }

 protected:
  ~AttributeGizmoC() override = default;

 private:
  void rebuild_scene_lists(i32 time);
  void update_time_scale(i32 time);

  WzrPlayerEffectC* effect_ = nullptr;
  i32 next_gizmo_id_ = 5;
};
