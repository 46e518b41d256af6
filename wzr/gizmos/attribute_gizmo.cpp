/*
 * Holds the parameters that choose what the effect shows and keeps the data derived from them in
 * step. A change of the Scene parameter reaches update_notify, which rebuilds the effect's gizmo
 * lists and the camera labels; a change of FPS recomputes the scene's time scale. The effect sends
 * the same two notifications itself after a load, then reads the values through the getters at
 * each evaluation. Most of these depend on get_file, which decides whether there is a usable scene
 * at a given time.
 */
#include "wzr/gizmos/attribute_gizmo.h"

#include <new>
#include <string>

#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "wzr/effect/wzr_player_effect.h"
#include "wzr/gizmos/light_gizmo.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/light.h"
#include "wzr/scene/scene_tree.h"

AttributeGizmoC::AttributeGizmoC(WzrPlayerEffectC* effect, i32 id)
    : ParamTableGizmoC(effect, id, "Attributes", 1), effect_(effect) {
  const Vector2C none(0.0f, 0.0f);
  add(Vector2ParamC::create_new(this, "Size", Vector2C(320.0f, 200.0f), SIZE, PARAM_STYLE_NUMERIC,
                                true, none, none, 1.0f),
      0x2000);
  add(IntParamC::create_new(this, "FPS", 10, FPS, PARAM_STYLE_NUMERIC, false, 0, 0, 1), 0x3000);
  // Starts without labels and with a placeholder range; rebuild_scene_lists fills in both from the
  // scene.
  add(IntParamC::create_new(this, "Camera", 0, CAMERA, PARAM_STYLE_LABELS, true, 0, 1, 1), 0x4000);
  IntParamC* mode =
      IntParamC::create_new(this, "Mode", 0, MODE, PARAM_STYLE_LABELS, true, 0, WZR_MODE_COUNT - 1, 1);
  for (i32 i = 0; i < WZR_MODE_COUNT; ++i) {
    // The label's index is the mode value itself, so the name table must keep the order of the
    // mode constants.
    mode->add_label(i, kWzrDrawModeNames[i]);
  }
  add(mode, 0x5000);
  add(ColorParamC::create_new(this, "Wireframe Color", ColorC(1.0f, 1.0f, 1.0f, 1.0f),
                              WIREFRAME_COLOR, PARAM_STYLE_COLOR, true),
      0x6000);
  add(FileParamC::create_new(this, "Scene", SuperClassIdC(SUPERCLASS_IMPORTER), kWzrImporterClassId,
                             SCENE, PARAM_STYLE_FILE, false),
      0x7000);
}

// Has no effect yet, so effect_ is null until a restore supplies one; the methods that use it
// check for that.
AttributeGizmoC* AttributeGizmoC::create() { return new (std::nothrow) AttributeGizmoC(nullptr, 0); }
AttributeGizmoC* AttributeGizmoC::create(RestorableC* origin) {
  return new (std::nothrow) AttributeGizmoC(origin);
}

void AttributeGizmoC::restore(RestorableC* source) {
  ParamTableGizmoC::restore(source);
  if (auto* gizmo = dynamic_cast<AttributeGizmoC*>(source)) {
    // The effect link is not a parameter, so the base class's restore does not know it and it is
    // carried over here.
    effect_ = gizmo->effect_;
  }
}

u32 AttributeGizmoC::update_notify(i32 param_id, i32 time) {
  if (param_id == SCENE) {
    // Done before the base class handles the notification, so that whatever it informs finds the
    // new lists.
    rebuild_scene_lists(time);
  } else if (param_id == FPS) {
    update_time_scale(time);
  }
  return ParamTableGizmoC::update_notify(param_id, time);
}

void AttributeGizmoC::rebuild_scene_lists(i32 time) {
  WzrImporterC* importer = get_file(time);
  if (effect_ != nullptr) {
    // Happens even when there is no scene, so that pointers into the previous one are dropped.
    effect_->clear_listed_gizmos();
  }
  // Ids continue after the effect's own 0 to 4. Lights are numbered before node attributes and
  // skipped entries use no number, so an id equals the index in get_gizmo: two lights and one
  // attribute gizmo get 5, 6 and 7.
  next_gizmo_id_ = 5;
  const i32 light_count = importer != nullptr ? importer->get_light_count() : 0;
  for (i32 i = 0; i < light_count; ++i) {
    LightC* light = importer->get_light(i);
    if (light != nullptr && light->get_light_gizmo() != nullptr) {
      add_light_gizmo(light->get_light_gizmo());
    }
  }
  if (importer != nullptr) {
    for_each_node(*importer->get_scenegraph(), [this](SceneObjectC* node) {
      add_custom_attributes(node->get_custom_attributes());
    });
  }
  IntParamC* camera = get_camera_param();
  // Labels of the previous scene must go first, as the new one may have fewer cameras. A label's
  // index is the one that get_camera hands to the importer.
  camera->clear_labels();
  const i32 camera_count = importer != nullptr ? importer->get_camera_count() : 0;
  for (i32 i = 0; i < camera_count; ++i) {
    camera->add_label(i, importer->get_camera(i)->get_name());
  }
  camera->set_min_max(0, camera_count);
}

void AttributeGizmoC::update_time_scale(i32 time) {
  WzrImporterC* importer = get_file(time);
  if (importer == nullptr) {
    return;
  }
  std::int32_t frame_speed = 0;
  std::int32_t ticks_per_frame = 0;
  std::int32_t first_frame = 0;
  std::int32_t last_frame = 0;
  importer->get_time_parameters(frame_speed, ticks_per_frame, first_frame, last_frame);
  const i32 fps = get_fps(time);
  // The ratio of the scene's own frame speed to the chosen FPS: 30 over 10 gives 3. An FPS of zero
  // or less gives 1, which avoids dividing by zero.
  const float scale = fps > 0 ? static_cast<float>(frame_speed) / static_cast<float>(fps) : 1.0f;
  get_scene_param()->set_time_scale(time, scale);
}

void AttributeGizmoC::add_custom_attributes(GizmoBaseC* gizmo) {
  // Nodes without custom attributes pass null here, so this is an ordinary case.
  if (gizmo == nullptr || effect_ == nullptr) {
    return;
  }
  gizmo->set_id(next_gizmo_id_++);
  effect_->list_attribute_gizmo(gizmo);
}

void AttributeGizmoC::add_light_gizmo(LightGizmoC* gizmo) {
  if (gizmo == nullptr || effect_ == nullptr) {
    return;
  }
  gizmo->set_id(next_gizmo_id_++);
  // The effect's destructor compares this link with itself to decide whether to detach the gizmo.
  gizmo->set_parent_effect(effect_);
  effect_->list_light_gizmo(gizmo);
}

Vector2C AttributeGizmoC::get_size(i32 time) {
  Vector2C value;
  get_size_param()->get_val(time, value);
  return value;
}

i32 AttributeGizmoC::get_fps(i32 time) {
  i32 value = 0;
  get_fps_param()->get_val(time, &value);
  return value;
}

i32 AttributeGizmoC::get_mode(i32 time) {
  i32 value = 0;
  get_mode_param()->get_val(time, &value);
  return value;
}

ColorC AttributeGizmoC::get_wire_color(i32 time) {
  ColorC value;
  get_wire_color_param()->get_val(time, value);
  return value;
}

// Null without a scene, in which case the effect draws its border at most.
CameraC* AttributeGizmoC::get_camera(i32 time) {
  WzrImporterC* importer = get_file(time);
  if (importer == nullptr) {
    return nullptr;
  }
  i32 index = 0;
  get_camera_param()->get_val(time, &index);
  return importer->get_camera(index);
}

WzrImporterC* AttributeGizmoC::get_file(i32 time) {
  // The result can differ from one time to another, so callers ask again for each time instead of
  // keeping the pointer. No file, a file without an importer and an importer of another class all
  // give null.
  FileHandleC* file = get_scene_param()->get_file(time);
  ImportableBaseC* importable = file != nullptr ? file->get_importable() : nullptr;
  // Handles come patched from documents without the parameter's class test, and a
  // module's classes cannot be told apart by the language's type information: the
  // class identifier says what the importer is.
  if (importable == nullptr || importable->get_class_id() != kWzrImporterClassId) {
    return nullptr;
  }
  return static_cast<WzrImporterC*>(importable);
}
