/*
 * Evaluates another scene inside a rectangle of the outer layout. eval_state reads the parameters,
 * builds the matrix, corners and bounding box, and hands the nested scene to draw_nested, which
 * remaps the shared viewport, evaluates the scene and puts the viewport back. hit_test, get_bbox
 * and get_transform_matrix answer from the values stored by the last eval_state, so they follow it
 * in time. The parameters live in two gizmos that save and load treat as separate chunks.
 */
#include "scenes/effects/scene_effect.h"

#include <algorithm>
#include <cmath>

#include "animation/device/device_list.h"
#include "animation/device/graphics_device.h"
#include "animation/device/gui_draw.h"
#include "animation/device/viewport.h"
#include "animation/files/file_handle.h"
#include "animation/gizmos/param_list_gizmo.h"
#include "animation/math/color.h"
#include "animation/chunk/chunk_records.h"
#include "animation/params/file_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "engine/document/scene.h"
#include "scenes/importers/scene_importer.h"
#include "scenes/nesting/nested_scenes.h"

namespace {

constexpr u32 kEffectChunk = 0x1000;
constexpr u32 kTransformChunk = 0x2000;
constexpr u32 kAttributesChunk = 0x3000;
constexpr u32 kChunkVersion = 1;

// Half size of the rectangle while no nested scene gives one.
constexpr float kDefaultHalfSize = 25.0f;

constexpr i32 kClearOn = 1;

// Null both for a missing gizmo and for a parameter of another class, so callers test one pointer
// and keep their default values when it is null.
template <typename T>
T* find_param(ParamListGizmoC* gizmo, i32 id) {
  return gizmo != nullptr ? dynamic_cast<T*>(gizmo->find_parameter(id)) : nullptr;
}

// The scene of a "Scene" file; a damaged document may patch any file in here.
SceneC* nested_scene(FileHandleC* file) {
  if (file == nullptr) {
    return nullptr;
  }
  auto* importer = dynamic_cast<SceneImporterC*>(file->get_importable());
  return importer != nullptr ? importer->get_scene() : nullptr;
}

// One infinite or NaN coordinate is enough to fail the box.
bool is_finite(const Box2C& box) {
  return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.max.x) &&
         std::isfinite(box.max.y);
}

}  // namespace

SceneEffectC::SceneEffectC(NestedScenesC& nested)
    : nested_(&nested),
      transform_(*this, ParamListGizmoC::create_new(this, "Transform", SCENE_EFFECT_TRANSFORM)),
      attributes_(*this, ParamListGizmoC::create_new(this, "Attributes", SCENE_EFFECT_ATTRIBUTES)) {
  transform_->add_parameter(Vector2ParamC::create_new(
      transform_.get(), "Position", Vector2C(0.0f, 0.0f), SCENE_EFFECT_POSITION,
      PARAM_STYLE_POSITION | PARAM_STYLE_NUMERIC, true, Vector2C(0.0f, 0.0f),
      Vector2C(0.0f, 0.0f), 0.1f));
  transform_->add_parameter(Vector2ParamC::create_new(
      transform_.get(), "Scale", Vector2C(1.0f, 1.0f), SCENE_EFFECT_SCALE,
      PARAM_STYLE_SCALE | PARAM_STYLE_NUMERIC, true, Vector2C(0.0f, 0.0f), Vector2C(0.0f, 0.0f),
      0.01f));
  attributes_->add_parameter(FileParamC::create_new(attributes_.get(), "Scene", SuperClassIdC(),
                                                    kSceneImporterClassId, SCENE_EFFECT_SCENE,
                                                    PARAM_STYLE_FILE, true));
  // The range 0 to 1 matches the two labels added below; eval_state compares the value with
  // kClearOn, so 1 clears and 0 does not.
  IntParamC* clear = IntParamC::create_new(attributes_.get(), "Clear Layout", kClearOn,
                                           SCENE_EFFECT_CLEAR, PARAM_STYLE_LABELS, true, 0, 1, 1);
  clear->add_label(1, "On");
  clear->add_label(0, "Off");
  attributes_->add_parameter(clear);
}

SceneEffectC::SceneEffectC(RestorableC* origin, NestedScenesC& nested)
    : EffectBaseC(origin), nested_(&nested) {}

SceneEffectC::~SceneEffectC() = default;

SceneEffectC* SceneEffectC::create() { return new SceneEffectC(*nested_); }

SceneEffectC* SceneEffectC::create(RestorableC* origin) {
  return new SceneEffectC(origin, *nested_);
}

// A source of another class leaves this effect unchanged, as in restore. The two differ in the
// gizmos: here they are copied from the source's, there they are shared with it, which also gives
// gizmos to an object that was made from an origin without them.
void SceneEffectC::copy(RestorableC* source) {
  auto* effect = dynamic_cast<SceneEffectC*>(source);
  if (effect == nullptr) {
    return;
  }
  EffectBaseC::copy(effect);
  transform_.copy_from(effect->transform_);
  attributes_.copy_from(effect->attributes_);
}

void SceneEffectC::restore(RestorableC* source) {
  auto* effect = dynamic_cast<SceneEffectC*>(source);
  if (effect == nullptr) {
    return;
  }
  EffectBaseC::restore(effect);
  transform_.share(effect->transform_);
  attributes_.share(effect->attributes_);
}

// The steps run in order whatever an earlier one returned, so each begin_chunk keeps its matching
// end_chunk. A missing gizmo writes no chunk at all, and load does not require one.
u32 SceneEffectC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->begin_chunk(kEffectChunk, kChunkVersion));
  status.keep(EffectBaseC::save(saver));
  status.keep(saver->end_chunk());
  if (transform_) {
    status.keep(saver->begin_chunk(kTransformChunk, kChunkVersion));
    status.keep(transform_->save(saver));
    status.keep(saver->end_chunk());
  }
  if (attributes_) {
    status.keep(saver->begin_chunk(kAttributesChunk, kChunkVersion));
    status.keep(attributes_->save(saver));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 SceneEffectC::load(ChunkLoaderC* loader) {
  // A chunk with an unknown id or version, or one whose gizmo is missing, returns CHUNK_OK without
  // being read here, so loading goes on with the next. The version test comes first and holds for
  // the three ids alike.
  const u32 result = read_effect_records(loader, [&](u32 id, u32 version) -> u32 {
    if (version != kChunkVersion) {
      return CHUNK_OK;
    }
    if (id == kEffectChunk) {
      return EffectBaseC::load(loader);
    }
    if (id == kTransformChunk && transform_) {
      return transform_->load(loader);
    }
    if (id == kAttributesChunk && attributes_) {
      return attributes_->load(loader);
    }
    return CHUNK_OK;
  });
  // Reaching the end of the records is the normal way out and counts as success; other results go
  // to the caller.
  return result == CHUNK_END ? CHUNK_OK : result;
}

i32 SceneEffectC::get_gizmo_count() { return 2; }

// The count stays 2 even when the gizmos are missing, so a caller that walks the indices has to
// accept null.
GizmoBaseC* SceneEffectC::get_gizmo(i32 index) {
  switch (index) {
    case SCENE_EFFECT_TRANSFORM:
      return transform_.get();
    case SCENE_EFFECT_ATTRIBUTES:
      return attributes_.get();
    default:
      return nullptr;
  }
}

ClassIdentifierC SceneEffectC::get_class_id() { return kSceneEffectClassId; }

const char* SceneEffectC::get_class_name() { return kSceneEffectClassName; }

Vector2ParamC* SceneEffectC::position_param() const {
  return find_param<Vector2ParamC>(transform_.get(), SCENE_EFFECT_POSITION);
}

Vector2ParamC* SceneEffectC::scale_param() const {
  return find_param<Vector2ParamC>(transform_.get(), SCENE_EFFECT_SCALE);
}

FileParamC* SceneEffectC::scene_param() const {
  return find_param<FileParamC>(attributes_.get(), SCENE_EFFECT_SCENE);
}

IntParamC* SceneEffectC::clear_param() const {
  return find_param<IntParamC>(attributes_.get(), SCENE_EFFECT_CLEAR);
}

void SceneEffectC::set_default_file(i32 time, FileHandleC* file) {
  if (FileParamC* scene = scene_param()) {
    change_child(this, scene, [&] { scene->set_file(time, file); });
  }
}

ParameterBaseC* SceneEffectC::get_default_param(i32 kind) {
  switch (kind) {
    case DEFAULT_PARAM_POSITION:
      return position_param();
    case DEFAULT_PARAM_SCALE:
      return scale_param();
    default:
      return nullptr;
  }
}

// Casts a ray from the point to the right and flips inside at each edge it crosses. For the
// default square from (-25, -25) to (25, 25), the point (0, 0) crosses the edge at x = 25 but not
// the one at x = -25: one flip, so inside.
bool SceneEffectC::hit_test(const Vector2C& point) {
  bool inside = false;
  // j trails i by one, starting at 3, so the first edge is the one that closes the rectangle.
  for (i32 i = 0, j = 3; i < 4; j = i++) {
    const Vector2C& a = corners_[i];  // the later corner of the edge
    const Vector2C& b = corners_[j];  // the earlier one
    // Each edge includes its lower end and excludes its upper one, so a ray through a corner does
    // not count two joined edges twice. A horizontal edge fails both halves, which keeps the
    // division below from having a zero divisor.
    if ((a.y <= point.y && point.y < b.y) || (b.y <= point.y && point.y < a.y)) {
      const float x = (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x;
      if (point.x < x) {
        inside = !inside;
      }
    }
  }
  return inside;
}

void SceneEffectC::initialize(u32, DeviceListC*, TimeBaseC*) {}

void SceneEffectC::eval_state(i32 time, DeviceListC* device_list, TimeBaseC* time_context) {
  // These values stand when a parameter is missing: unscaled, at the origin, clearing, and with no
  // scene.
  Vector2C position(0.0f, 0.0f);
  Vector2C scale(1.0f, 1.0f);
  i32 clear = kClearOn;
  FileHandleC* file = nullptr;
  i32 nested_time = 0;
  if (Vector2ParamC* param = position_param()) {
    param->get_val(time, position);
  }
  if (Vector2ParamC* param = scale_param()) {
    param->get_val(time, scale);
  }
  if (IntParamC* param = clear_param()) {
    param->get_val(time, &clear);
  }
  if (FileParamC* param = scene_param()) {
    param->get_file(time, &file, &nested_time);
  }

  // Scale comes first in the product so that it works around the rectangle's own centre and leaves
  // the position unscaled.
  transform_matrix_ = Matrix2C().set_scale(scale) * Matrix2C().set_trans(position);

  SceneC* scene = nested_scene(file);
  float half_width = kDefaultHalfSize;
  float half_height = kDefaultHalfSize;
  if (scene != nullptr) {
    half_width = static_cast<float>(scene->get_layout_width()) * 0.5f;
    half_height = static_cast<float>(scene->get_layout_height()) * 0.5f;
  }
  const Vector2C corners[4] = {{-half_width, -half_height},
                               {half_width, -half_height},
                               {half_width, half_height},
                               {-half_width, half_height}};
  // For example, a 640 x 480 scene at scale 0.5 and position (100, 50) has half sizes 320 and 240,
  // which gives corners from (-60, -70) to (260, 170).
  for (i32 i = 0; i < 4; ++i) {
    corners_[i] = transform_matrix_.transform_point(corners[i]);
  }
  // Starts as a box of one point and grows over the corners. A negative scale swaps the sides, so
  // corner 0 cannot be taken as the minimum.
  bbox_ = Box2C(corners_[0], corners_[0]);
  for (const Vector2C& corner : corners_) {
    bbox_.min.x = std::min(bbox_.min.x, corner.x);
    bbox_.min.y = std::min(bbox_.min.y, corner.y);
    bbox_.max.x = std::max(bbox_.max.x, corner.x);
    bbox_.max.y = std::max(bbox_.max.y, corner.y);
  }

  // The return comes after the corners and box are stored, so an effect without a scene can still
  // be hit and measured by its default 50 x 50 rectangle.
  if (scene == nullptr) {
    return;
  }
  draw_nested(scene, nested_time, clear == kClearOn, device_list, time_context);
}

// Returns with the viewport untouched when there is no device, no viewport, no area or no room for
// another nesting. Past those tests the viewport is changed, and no return may come before it is
// restored at the end.
void SceneEffectC::draw_nested(SceneC* scene, i32 nested_time, bool clear,
                               DeviceListC* device_list, TimeBaseC* time_context) {
  DeviceObjectC* found = device_list != nullptr
                             ? device_list->find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE)
                             : nullptr;
  if (found == nullptr) {
    return;
  }
  auto* device = static_cast<GraphicsDeviceC*>(found);
  auto* viewport =
      static_cast<ViewportC*>(device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
  if (viewport == nullptr) {
    return;
  }

  const float width = static_cast<float>(scene->get_layout_width());
  const float height = static_cast<float>(scene->get_layout_height());
  // Width and height come from the box rather than the matrix. Even with finite corners their
  // difference can overflow to infinity, so the extents are tested as well as the box. The negated
  // form of the test below also turns NaN away, since NaN fails every comparison.
  const float extent_x = std::fabs(bbox_.max.x - bbox_.min.x);
  const float extent_y = std::fabs(bbox_.max.y - bbox_.min.y);
  // A rectangle without area (a scale of 0, a scene of no size) shows nothing, and its
  // mapping would divide by zero.
  if (!(width > 0.0f && height > 0.0f && extent_x > 0.0f && extent_y > 0.0f) ||
      !is_finite(bbox_) || !std::isfinite(extent_x) || !std::isfinite(extent_y)) {
    return;
  }
  // scene->evaluate can reach this method again through scene effects in the nested scene, even
  // for a file that contains itself. The guard lives until the function returns, so its count
  // covers that whole call.
  NestingGuardC nesting(nested_->get_nesting());
  if (!nesting.entered()) {
    return;
  }

  // Copies of the outer values, taken before the viewport changes, serve both the mapping and the
  // restore.
  const Box2C reference = viewport->get_reference_layout();
  const Box2C layout = viewport->get_layout();
  const Vector2C origin = bbox_.min;
  const float sx = width / extent_x;
  const float sy = height / extent_y;
  // Carries outer coordinates to nested ones, with the box's minimum at (0, 0). In the example
  // above sx = 640 / 320 = 2 and sy = 480 / 240 = 2, so the outer point (100, 50) becomes ((100 +
  // 60) * 2, (50 + 70) * 2) = (320, 240), the centre of the nested layout.
  auto to_nested = [&](const Box2C& box) {
    return Box2C(Vector2C((box.min.x - origin.x) * sx, (box.min.y - origin.y) * sy),
                 Vector2C((box.max.x - origin.x) * sx, (box.max.y - origin.y) * sy));
  };
  const Box2C nested_layout = to_nested(layout);
  // Begins as the full nested layout and is trimmed by the outer reference in the same
  // coordinates. In a deeper nesting that outer reference is itself the trimmed one set here one
  // level up.
  const Box2C nested_reference =
      Box2C(Vector2C(0.0f, 0.0f), Vector2C(width, height)).trim(to_nested(reference));
  viewport->set_reference_layout(nested_reference);
  viewport->set_layout(nested_layout);

  // The fill needs the remapped viewport and has to come before evaluate, which draws over it.
  // With clearing off, or without a GUI drawer, what the outer scene has drawn so far stays behind
  // the nested one.
  if (clear) {
    auto* gui = static_cast<GuiDrawC*>(device->query_interface(SuperClassIdC(SUPERCLASS_GUI_DRAW)));
    if (gui != nullptr) {
      const float* background = scene->get_background_colour();
      gui->begin_gui();
      gui->fill_layout(ColorC(background[0], background[1], background[2], background[3]));
      gui->end_gui();
    }
  }

  scene->evaluate(nested_time, device_list, time_context);

  // Effects drawn after this one share the viewport and expect outer coordinates again.
  viewport->set_reference_layout(reference);
  viewport->set_layout(layout);
}

Box2C SceneEffectC::get_bbox() { return bbox_; }

const Matrix2C& SceneEffectC::get_transform_matrix() { return transform_matrix_; }
