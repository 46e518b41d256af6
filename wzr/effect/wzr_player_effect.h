// The "WZR Player" effect: draws one imported WZR scene with OpenGL into a rectangle
// of the layout, seen through one of the scene's cameras, with its lights, materials
// and morphs, in one of nine drawing modes, behind an optional border, with fog and
// render state from its gizmos. Gizmos 0-4 are its own (Transform, Attributes, Render,
// Fog, Border); the scene's light gizmos follow, then the nodes' custom attribute
// gizmos (listed, not owned). Operation 37, after EffectBaseC's 0-36, hands out the
// view matrix of the last frame.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/effects/effect_base.h"
#include "animation/math/box2.h"
#include "animation/math/color.h"
#include "animation/math/matrix2.h"
#include "animation/math/vector2.h"
#include "animation/object/sub_object.h"
#include "wzr/effect/player_frame.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/scene_item.h"

class AttributeGizmoC;
class BorderGizmoC;
class CameraC;
class DeviceObjectC;
class FogGizmoC;
class LightGizmoC;
class MaterialC;
class MeshC;
class RenderGizmoC;
class SceneObjectC;
class TransformGizmoC;
class ViewportC;

class WzrPlayerEffectC : public EffectBaseC {
 public:
  enum : i32 { GIZMO_TRANSFORM, GIZMO_ATTRIBUTES, GIZMO_RENDER, GIZMO_FOG, GIZMO_BORDER, GIZMO_OWN_COUNT };

  // Creates the five gizmos and enables the vertex array client state, so an OpenGL
  // context must be current. Without a state the effect has a module state of its own.
  WzrPlayerEffectC();
  // An effect of the module whose state this is: initialize notes its time base there.
  explicit WzrPlayerEffectC(WzrModuleStatePtr state);
  // Restore data of origin: shares its gizmos once restored.
  WzrPlayerEffectC(RestorableC* origin, WzrModuleStatePtr state);

  static WzrPlayerEffectC* create_new();
  static WzrPlayerEffectC* create_new(WzrModuleStatePtr state);

  WzrPlayerEffectC* create() override;
  WzrPlayerEffectC* create(RestorableC* origin) override;
  // Each of the five gizmos copies its counterpart; the listed gizmos are the same.
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  // The next eval_state rebuilds the camera labels and the gizmo lists.
  u32 load(ChunkLoaderC* loader) override;

  i32 get_gizmo_count() override;
  GizmoBaseC* get_gizmo(i32 index) override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  void set_default_file(i32 time, FileHandleC* file) override;
  ParameterBaseC* get_default_param(i32 kind) override;
  // Inside the bounding box as its corners were computed (a mirrored box holds nothing).
  bool hit_test(const Vector2C& point) override;
  void initialize(u32 reason, DeviceListC* device_list, TimeBaseC* time_context) override;
  void eval_state(i32 time, DeviceListC* device_list, TimeBaseC* time_context) override;
  Box2C get_bbox() override;
  const Matrix2C& get_transform_matrix() override;
  // 37: the model-view matrix right after the camera was set (16 floats, OpenGL order).
  virtual const float* get_view_matrix();

  TransformGizmoC* get_transform_gizmo() const { return transform_.get(); }
  AttributeGizmoC* get_attribute_gizmo() const { return attributes_.get(); }
  RenderGizmoC* get_render_gizmo() const { return render_.get(); }
  FogGizmoC* get_fog_gizmo() const { return fog_.get(); }
  BorderGizmoC* get_border_gizmo() const { return border_.get(); }

  // The lists the Attributes gizmo rebuilds for a new scene file.
  void clear_listed_gizmos();
  void list_light_gizmo(LightGizmoC* gizmo);
  void list_attribute_gizmo(GizmoBaseC* gizmo);
  i32 get_light_gizmo_count() const { return static_cast<i32>(light_gizmos_.size()); }
  i32 get_attribute_gizmo_count() const { return static_cast<i32>(attribute_gizmos_.size()); }

  // The whole frame at time, as eval_state computes it before it draws, but without
  // OpenGL: as if it had a viewport and OpenGL named max_lights lights. Camera and
  // lights are evaluated as for drawing; without a camera, there is no view and no light.
  const WzrPlayerFrameC& evaluate_frame(i32 time, TimeBaseC* time_context, i32 max_lights);

  // What the last eval_state (or evaluate_frame) computed. After an eval_state that
  // did not draw the scene, the projection, view and lights are the last drawn ones.
  const WzrPlayerFrameC& get_frame() const { return frame_; }
  i32 get_scene_time() const { return frame_.scene_time; }
  i32 get_effect_time() const { return frame_.effect_time; }
  float get_aspect() const { return frame_.aspect; }
  CameraC* get_camera() const { return frame_.camera; }
  i32 get_mode() const { return frame_.mode; }
  const Vector2C* get_border_corners() const { return frame_.border_corners; }
  i32 get_fog_mode() const { return frame_.fog.mode; }
  // OpenGL lights issued by the last frame (the scene may have more than OpenGL has).
  i32 get_issued_light_count() const { return static_cast<i32>(frame_.lights.size()); }

 protected:
  // Releases the five gizmos unless this is restore data.
  ~WzrPlayerEffectC() override;

 private:
  // One drawing pass over the node tree.
  struct DrawPassC {
    WzrImporterC* importer;
    ItemDrawArgsC item_args;  // the device, the times, the device list and the time base
    i32 matrix_depth;  // how deep the node tree is nested below the frame's matrix
    i32 matrix_stack_room;
  };

  std::vector<GizmoBaseC*> unlisted_scene_gizmos();

  // Evaluating (no OpenGL): the layout, border, mode and fog of every frame; then, for
  // a frame that draws the scene, the camera's projection and view and the lights.
  void evaluate_layout(i32 time, TimeBaseC* time_context);
  i32 scene_time_at(WzrImporterC& importer, i32 time, TimeBaseC* time_context);
  void evaluate_view(i32 max_lights);
  void evaluate_lights(WzrImporterC& importer, i32 max_lights);

  // Drawing: each step issues one part of frame_.
  void draw_border();
  void set_view(ViewportC& viewport);
  void set_fog();
  void set_lights();
  void draw_scene(DeviceObjectC* device, DeviceListC* device_list, TimeBaseC* time_context);
  void end_frame();

  void render_item(SceneObjectC* node, DrawPassC& pass);
  // One node in the frame's mode: the wireframes (0-2), the material's lit surfaces
  // (3-6), the vertex colours (7) or the texture alone (8).
  void draw_node(SceneItemC* item, DrawPassC& pass);
  // The node's material evaluated at the scene time; null when it has none.
  MaterialC* evaluate_material(SceneItemC* item, DrawPassC& pass);
  void draw_wire(SceneItemC* item, DrawPassC& pass);
  void draw_lit(SceneItemC* item, const MeshC& mesh, DrawPassC& pass);
  void draw_coloured(SceneItemC* item, const MeshC& mesh, DrawPassC& pass);
  void draw_textured(SceneItemC* item, DrawPassC& pass);
  // Evaluates the node's material and sets its colours and texture (textured tells
  // whether a texture was bound); null when the node has no material.
  MaterialC* set_material(SceneItemC* item, const MeshC& mesh, DrawPassC& pass, bool& textured);
  // Binds M's texture when it has one whose importer is an image; false otherwise.
  bool bind_texture(MaterialC* material, DrawPassC& pass);
  void draw_flat(const MeshC& mesh, const MaterialC& material, bool textured);
  void draw_vertex_colours(const MeshC& mesh, const MaterialC& material, bool textured);

  SubObject<TransformGizmoC> transform_{*this};
  SubObject<AttributeGizmoC> attributes_{*this};
  SubObject<RenderGizmoC> render_{*this};
  SubObject<FogGizmoC> fog_{*this};
  SubObject<BorderGizmoC> border_{*this};
  std::vector<LightGizmoC*> light_gizmos_;
  std::vector<GizmoBaseC*> attribute_gizmos_;

  WzrPlayerFrameC frame_;
  float view_matrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool needs_refresh_ = false;
  // Set by load until the light and attribute gizmo lists are rebuilt (at the first
  // frame, or by a new "Scene").
  bool lists_stale_ = false;
  WzrModuleStatePtr state_;
};
