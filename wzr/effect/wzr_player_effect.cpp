#include "wzr/effect/wzr_player_effect.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "animation/device/device_list.h"
#include "animation/device/graphics_device.h"
#include "animation/device/viewport.h"
#include "animation/math/math_constants.h"
#include "animation/math/saturate.h"
#include "animation/chunk/chunk_records.h"
#include "animation/params/file_param.h"
#include "animation/params/vector2_param.h"
#include "animation/time/time_base.h"
#include "wzr/effect/draw_mode.h"
#include "wzr/effect/player_time.h"
#include "wzr/gizmos/attribute_gizmo.h"
#include "wzr/gizmos/border_gizmo.h"
#include "wzr/gizmos/fog_gizmo.h"
#include "wzr/gizmos/light_gizmo.h"
#include "wzr/gizmos/render_gizmo.h"
#include "wzr/gizmos/transform_gizmo.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/light.h"
#include "wzr/scene/scene_tree.h"

namespace {

constexpr u32 kEffectRecordChunk = 0x1000;
constexpr u32 kGizmoChunks[WzrPlayerEffectC::GIZMO_OWN_COUNT] = {0x2000, 0x3000, 0x4000, 0x5000,
                                                                0x6000};
constexpr u32 kRecordVersion = 1;

constexpr double kOneOverPi = 0.3183098861827565;

// The view for eye e looking at target c with up u, rolled by roll radians about the
// viewing axis, multiplied onto the current model-view matrix.
void look_at(const Vector3C& eye, const Vector3C& target, const Vector3C& up, float roll) {
  const Vector3C f = (eye - target).normalize();
  const Vector3C s = up.cross(f).normalize();
  const Vector3C v = f.cross(s).normalize();
  const GLfloat rows[16] = {s.x, v.x, f.x, 0.0f, s.y, v.y, f.y, 0.0f,
                            s.z, v.z, f.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  glMultMatrixf(rows);
  glRotated(-static_cast<double>(roll) * 180.0 * kOneOverPi, f.x, f.y, f.z);
  glTranslatef(-eye.x, -eye.y, -eye.z);
}

}  // namespace

WzrPlayerEffectC::WzrPlayerEffectC()
    : transform_(*this, new TransformGizmoC(this, GIZMO_TRANSFORM)),
      attributes_(*this, new AttributeGizmoC(this, GIZMO_ATTRIBUTES)),
      render_(*this, new RenderGizmoC(this, GIZMO_RENDER)),
      fog_(*this, new FogGizmoC(this, GIZMO_FOG)),
      border_(*this, new BorderGizmoC(this, GIZMO_BORDER)) {
  layout_transform_.set_identity();
  glEnableClientState(GL_VERTEX_ARRAY);
}

WzrPlayerEffectC::WzrPlayerEffectC(RestorableC* origin) : EffectBaseC(origin) {}

WzrPlayerEffectC::~WzrPlayerEffectC() {
  // Listed light gizmos belong to their lights, which may outlive this effect.
  for (LightGizmoC* gizmo : light_gizmos_) {
    if (gizmo->get_parent() == this) {
      gizmo->set_parent_effect(nullptr);
    }
  }
}

WzrPlayerEffectC* WzrPlayerEffectC::create_new() { return new (std::nothrow) WzrPlayerEffectC(); }
WzrPlayerEffectC* WzrPlayerEffectC::create() { return create_new(); }
WzrPlayerEffectC* WzrPlayerEffectC::create(RestorableC* origin) {
  return new (std::nothrow) WzrPlayerEffectC(origin);
}

void WzrPlayerEffectC::copy(RestorableC* source) {
  auto* effect = dynamic_cast<WzrPlayerEffectC*>(source);
  if (effect == nullptr || effect == this) {
    return;
  }
  EffectBaseC::copy(effect);
  transform_.copy_from(effect->transform_);
  attributes_.copy_from(effect->attributes_);
  render_.copy_from(effect->render_);
  fog_.copy_from(effect->fog_);
  border_.copy_from(effect->border_);
  light_gizmos_ = effect->light_gizmos_;
  attribute_gizmos_ = effect->attribute_gizmos_;
}

void WzrPlayerEffectC::restore(RestorableC* source) {
  auto* effect = dynamic_cast<WzrPlayerEffectC*>(source);
  if (effect == nullptr) {
    return;
  }
  EffectBaseC::restore(effect);
  transform_.share(effect->transform_);
  attributes_.share(effect->attributes_);
  render_.share(effect->render_);
  fog_.share(effect->fog_);
  border_.share(effect->border_);
  light_gizmos_ = effect->light_gizmos_;
  attribute_gizmos_ = effect->attribute_gizmos_;
}

u32 WzrPlayerEffectC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->begin_chunk(kEffectRecordChunk, kRecordVersion));
  status.keep(EffectBaseC::save(saver));
  status.keep(saver->end_chunk());
  for (i32 i = 0; i < GIZMO_OWN_COUNT; ++i) {
    status.keep(saver->begin_chunk(kGizmoChunks[i], kRecordVersion));
    status.keep(get_gizmo(i)->save(saver));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 WzrPlayerEffectC::load(ChunkLoaderC* loader) {
  const u32 result = read_effect_records(loader, [&](u32 id, u32 version) -> u32 {
    if (version != kRecordVersion) {
      return CHUNK_OK;
    }
    if (id == kEffectRecordChunk) {
      return EffectBaseC::load(loader);
    }
    for (i32 i = 0; i < GIZMO_OWN_COUNT; ++i) {
      if (id == kGizmoChunks[i]) {
        return get_gizmo(i)->load(loader);
      }
    }
    return CHUNK_OK;
  });
  needs_refresh_ = true;
  lists_stale_ = true;
  return result == CHUNK_END ? CHUNK_OK : result;
}

std::vector<GizmoBaseC*> WzrPlayerEffectC::unlisted_scene_gizmos() {
  // A loaded effect lists the scene's gizmos at its first frame. A caller that asks
  // for them before (a tool showing the document) sees them found afresh each time:
  // nothing is kept that a reload of the scene could leave dangling.
  std::vector<GizmoBaseC*> gizmos;
  WzrImporterC* importer = attributes_->get_file(effect_time_);
  if (importer == nullptr) {
    return gizmos;
  }
  for (i32 i = 0; i < importer->get_light_count(); ++i) {
    if (LightGizmoC* gizmo = importer->get_light(i)->get_light_gizmo()) {
      gizmos.push_back(gizmo);
    }
  }
  for_each_node(*importer->get_scenegraph(), [&](SceneObjectC* node) {
    if (CAGizmoC* gizmo = node->get_custom_attributes()) {
      gizmos.push_back(gizmo);
    }
  });
  return gizmos;
}

i32 WzrPlayerEffectC::get_gizmo_count() {
  if (lists_stale_) {
    return GIZMO_OWN_COUNT + static_cast<i32>(unlisted_scene_gizmos().size());
  }
  return GIZMO_OWN_COUNT + static_cast<i32>(light_gizmos_.size() + attribute_gizmos_.size());
}

GizmoBaseC* WzrPlayerEffectC::get_gizmo(i32 index) {
  switch (index) {
    case GIZMO_TRANSFORM:
      return transform_.get();
    case GIZMO_ATTRIBUTES:
      return attributes_.get();
    case GIZMO_RENDER:
      return render_.get();
    case GIZMO_FOG:
      return fog_.get();
    case GIZMO_BORDER:
      return border_.get();
    default:
      break;
  }
  if (index < 0) {
    return nullptr;
  }
  if (lists_stale_) {
    const std::vector<GizmoBaseC*> gizmos = unlisted_scene_gizmos();
    const auto listed = static_cast<std::size_t>(index - GIZMO_OWN_COUNT);
    return listed < gizmos.size() ? gizmos[listed] : nullptr;
  }
  auto rest = static_cast<std::size_t>(index - GIZMO_OWN_COUNT);
  if (rest < light_gizmos_.size()) {
    return light_gizmos_[rest];
  }
  rest -= light_gizmos_.size();
  return rest < attribute_gizmos_.size() ? attribute_gizmos_[rest] : nullptr;
}

ClassIdentifierC WzrPlayerEffectC::get_class_id() { return kWzrPlayerClassId; }
const char* WzrPlayerEffectC::get_class_name() { return "WZR Player"; }

void WzrPlayerEffectC::set_default_file(i32 time, FileHandleC* file) {
  FileParamC* scene = attributes_->get_scene_param();
  change_child(this, scene, [&] { scene->set_file(time, file); });
}

ParameterBaseC* WzrPlayerEffectC::get_default_param(i32 kind) {
  if (kind == DEFAULT_PARAM_POSITION) {
    return transform_->get_position_param();
  }
  if (kind == DEFAULT_PARAM_SCALE) {
    return transform_->get_scale_param();
  }
  return nullptr;
}

bool WzrPlayerEffectC::hit_test(const Vector2C& point) {
  return point.x >= bbox_.min.x && point.x <= bbox_.max.x && point.y >= bbox_.min.y &&
         point.y <= bbox_.max.y;
}

void WzrPlayerEffectC::initialize(u32, DeviceListC*, TimeBaseC* time_context) {
  if (time_context != nullptr) {
    wzr_note_player_initialized(*time_context);
  }
}

Box2C WzrPlayerEffectC::get_bbox() { return bbox_; }
const Matrix2C& WzrPlayerEffectC::get_transform_matrix() { return layout_transform_; }
const float* WzrPlayerEffectC::get_view_matrix() { return view_matrix_; }

void WzrPlayerEffectC::clear_listed_gizmos() {
  lists_stale_ = false;
  light_gizmos_.clear();
  attribute_gizmos_.clear();
}

void WzrPlayerEffectC::list_light_gizmo(LightGizmoC* gizmo) {
  if (gizmo != nullptr) {
    light_gizmos_.push_back(gizmo);
  }
}

void WzrPlayerEffectC::list_attribute_gizmo(GizmoBaseC* gizmo) {
  if (gizmo != nullptr) {
    attribute_gizmos_.push_back(gizmo);
  }
}

void WzrPlayerEffectC::eval_state(i32 time, DeviceListC* device_list, TimeBaseC* time_context) {
  effect_time_ = time;
  if (needs_refresh_) {
    attributes_->update_notify(AttributeGizmoC::SCENE, time);
    attributes_->update_notify(AttributeGizmoC::FPS, time);
    needs_refresh_ = false;
  }

  const Vector2C scale = transform_->get_scale(time);
  const Vector2C position = transform_->get_pos(time);
  layout_transform_ = Matrix2C().set_scale(scale) * Matrix2C().set_trans(position);

  const Vector2C half = attributes_->get_size(time) * 0.5f;
  bbox_ = Box2C(layout_transform_.transform_point(-half), layout_transform_.transform_point(half));

  WzrImporterC* importer = attributes_->get_file(time);
  scene_time_ = 0;
  if (importer != nullptr) {
    std::int32_t frame_speed = 0;
    std::int32_t ticks_per_frame = 0;
    std::int32_t first_frame = 0;
    std::int32_t last_frame = 0;
    importer->get_time_parameters(frame_speed, ticks_per_frame, first_frame, last_frame);
    const double fps = attributes_->get_fps(time);
    TimeBaseC& time_base = time_context != nullptr ? *time_context : wzr_module_time_base();
    const double frames = time_base.from_ticks(time, fps);
    scene_time_ = truncate_to_i32(std::trunc(frames * ticks_per_frame) +
                               static_cast<double>(ticks_per_frame) * first_frame);
  }

  aspect_ = scale.x != 0.0f && scale.y != 0.0f ? std::fabs(scale.x / scale.y) : 1.0f;

  camera_ = attributes_->get_camera(time);
  mode_ = attributes_->get_mode(time);
  wire_color_ = attributes_->get_wire_color(time);

  render_->evaluate(time);
  border_->evaluate(time);

  if (border_->enabled != 0) {
    const float s = static_cast<float>(border_->size);
    const Vector2C local[4] = {Vector2C(-half.x, -half.y), Vector2C(half.x, -half.y),
                               Vector2C(half.x, half.y), Vector2C(-half.x, half.y)};
    const Vector2C shifts[4] = {border_->bl_shift, border_->br_shift, border_->ur_shift,
                                border_->ul_shift};
    const Vector2C outward[4] = {Vector2C(-1.0f, -1.0f), Vector2C(1.0f, -1.0f),
                                 Vector2C(1.0f, 1.0f), Vector2C(-1.0f, 1.0f)};
    for (int k = 0; k < 4; ++k) {
      border_corners_[k] = layout_transform_.transform_point(local[k] + shifts[k] + outward[k] * s);
    }
  }

  fog_mode_ = fog_->get_FogMode(time);
  fog_color_ = fog_->get_FogColor(time);
  fog_density_ = fog_->get_FogDensity(time);
  fog_start_ = fog_->get_FogStart(time);
  fog_end_ = fog_->get_FogEnd(time);

  DeviceObjectC* device =
      device_list != nullptr ? device_list->find_device_by_class(kOpenGLDeviceClassId) : nullptr;
  auto* viewport = device != nullptr ? static_cast<ViewportC*>(device->query_interface(
                                           SuperClassIdC(SUPERCLASS_VIEWPORT)))
                                     : nullptr;
  if (viewport == nullptr) {
    return;
  }

  viewport->set_ortho(bbox_, bbox_.min.x, bbox_.max.x, bbox_.max.y, bbox_.min.y, -1.0f, 1.0f);

  if (border_->enabled != 0) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    glColor4f(border_->color.r, border_->color.g, border_->color.b, border_->color.a);
    static const GLfloat kTexCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      glTexCoord2fv(kTexCoords[k]);
      glVertex2f(border_corners_[k].x, border_corners_[k].y);
    }
    glEnd();
  }

  if (camera_ == nullptr) {
    return;
  }

  camera_->evaluate(scene_time_, time);
  viewport->set_perspective(bbox_, camera_->get_field_of_view() * kRadiansToDegrees, aspect_,
                            camera_->get_near() + 1.0f, camera_->get_far());

  render_->clear();
  render_->apply();

  glMatrixMode(GL_MODELVIEW);
  const Vector3C offset = camera_->get_world_position(*importer->get_scenegraph(), scene_time_);
  look_at(offset + camera_->get_position(), offset + camera_->get_target_position(),
          Vector3C(0.0f, 0.0f, 1.0f), camera_->get_roll());
  glGetFloatv(GL_MODELVIEW_MATRIX, view_matrix_);

  if (fog_mode_ != 0) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, fog_mode_);
    const GLfloat colour[4] = {fog_color_.r, fog_color_.g, fog_color_.b, fog_color_.a};
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, fog_density_);
    glFogf(GL_FOG_START, fog_start_);
    glFogf(GL_FOG_END, fog_end_);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
  } else {
    glDisable(GL_FOG);
  }

  if (mode_ == WZR_MODE_MATERIAL_VERTEX_COLOUR || mode_ == WZR_MODE_VERTEX_COLOUR ||
      mode_ == WZR_MODE_DIFFUSE_OPACITY) {
    glEnable(GL_COLOR_MATERIAL);
  }

  const std::uint8_t lighting = render_->get_cache().lighting;
  issued_lights_ = 0;
  if (lighting == 0) {
    glDisable(GL_LIGHTING);
  } else if (lighting != RENDER_SWITCH_NA) {
    set_lights(importer);
  }

  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  GLint stack_depth = 0;
  GLint stack_limit = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stack_depth);
  glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &stack_limit);
  FrameC frame{importer, ItemDrawArgsC{device, scene_time_, time, device_list, time_context}, 0,
               std::max(0, stack_limit - stack_depth)};
  for (const auto& root : *importer->get_scenegraph()) {
    render_item(root.get(), frame);
  }

  if (lighting != 0 && lighting != RENDER_SWITCH_NA) {
    for (i32 i = 0; i < issued_lights_; ++i) {
      glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    }
  }
  glDisable(GL_FOG);
}

void WzrPlayerEffectC::set_lights(WzrImporterC* importer) {
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  GLint max_lights = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
  // OpenGL names only GL_MAX_LIGHTS lights: the scene's further lights are not issued.
  const i32 count = std::min<i32>(importer->get_light_count(), std::max<GLint>(max_lights, 0));
  for (i32 i = 0; i < count; ++i) {
    LightC* light = importer->get_light(i);
    const GLenum name = GL_LIGHT0 + static_cast<GLenum>(i);
    light->evaluate(scene_time_, effect_time_);
    if ((light->get_enabled() & 0xFF) == 0) {
      glDisable(name);
      continue;
    }
    glLightf(name, GL_CONSTANT_ATTENUATION, light->get_constant_attenuation());
    glLightf(name, GL_LINEAR_ATTENUATION, light->get_linear_attenuation());
    glLightf(name, GL_QUADRATIC_ATTENUATION, light->get_quadratic_attenuation());
    const ColorC& d = light->get_diffuse();
    const float k = light->get_intensity();
    const GLfloat diffuse[4] = {d.r * k, d.g * k, d.b * k, 1.0f};
    const ColorC& sp = light->get_specular();
    const GLfloat specular[4] = {sp.r, sp.g, sp.b, 1.0f};
    const Vector3C& p = light->get_position();
    const GLfloat position[4] = {p.x, p.y, p.z, 1.0f};
    glLightfv(name, GL_DIFFUSE, diffuse);
    glLightfv(name, GL_SPECULAR, specular);
    glLightfv(name, GL_POSITION, position);
    glEnable(name);
  }
  issued_lights_ = count;
  glEnable(GL_LIGHTING);
}
