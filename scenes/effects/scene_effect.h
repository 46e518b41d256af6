// The "Scene Effect": draws the scene of a "Scene" file into a rectangle of the outer
// layout (the nested layout size, scaled and centred on a position). The nested scene
// runs at the time its file parameter gives and draws straight into the current frame
// through a viewport remapped to nested coordinates, counting its nesting in the
// NestedScenesC it was made for. Operations continue EffectBaseC's table.
#pragma once

#include "animation/effects/effect_base.h"
#include "animation/math/box2.h"
#include "animation/math/matrix2.h"
#include "animation/math/vector2.h"
#include "animation/object/sub_object.h"

class FileParamC;
class IntParamC;
class NestedScenesC;
class ParamListGizmoC;
class SceneC;
class Vector2ParamC;

inline const ClassIdentifierC kSceneEffectClassId{0, 10};
inline constexpr const char* kSceneEffectClassName = "Scene Effect";

// Gizmo and parameter ids.
inline constexpr i32 SCENE_EFFECT_TRANSFORM = 0;
inline constexpr i32 SCENE_EFFECT_ATTRIBUTES = 1;
inline constexpr i32 SCENE_EFFECT_POSITION = 0;  // in "Transform"
inline constexpr i32 SCENE_EFFECT_SCALE = 1;     // in "Transform"
inline constexpr i32 SCENE_EFFECT_SCENE = 0;     // in "Attributes"
inline constexpr i32 SCENE_EFFECT_CLEAR = 1;     // in "Attributes"

class SceneEffectC : public EffectBaseC {
 public:
  // Creates both gizmos and their parameters; nested outlives the effect.
  explicit SceneEffectC(NestedScenesC& nested);
  // Restore data: no gizmos until restore shares the source's.
  SceneEffectC(RestorableC* origin, NestedScenesC& nested);

  SceneEffectC* create() override;
  SceneEffectC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  // Chunks 0x1000 (effect record), 0x2000 ("Transform"), 0x3000 ("Attributes").
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  i32 get_gizmo_count() override;
  GizmoBaseC* get_gizmo(i32 index) override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  void set_default_file(i32 time, FileHandleC* file) override;
  ParameterBaseC* get_default_param(i32 kind) override;
  // Even-odd test against the rectangle of the last eval_state.
  bool hit_test(const Vector2C& point) override;
  void initialize(u32 reason, DeviceListC* device_list, TimeBaseC* time_context) override;
  void eval_state(i32 time, DeviceListC* device_list, TimeBaseC* time_context) override;
  Box2C get_bbox() override;
  const Matrix2C& get_transform_matrix() override;

  // The rectangle's corners of the last eval_state: (-w, -h), (w, -h), (w, h), (-w, h)
  // of the nested half size, transformed.
  const Vector2C& get_corner(i32 index) const { return corners_[index & 3]; }

  Vector2ParamC* position_param() const;
  Vector2ParamC* scale_param() const;
  FileParamC* scene_param() const;
  IntParamC* clear_param() const;

 protected:
  ~SceneEffectC() override;

 private:
  void draw_nested(SceneC* scene, i32 nested_time, bool clear, DeviceListC* device_list,
                   TimeBaseC* time_context);

  NestedScenesC* nested_;
  SubObject<ParamListGizmoC> transform_{*this};
  SubObject<ParamListGizmoC> attributes_{*this};
  Matrix2C transform_matrix_;
  Box2C bbox_;
  Vector2C corners_[4];
};
