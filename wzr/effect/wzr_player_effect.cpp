/*
 * Computes a frame of the effect as plain data in frame_ and then issues that data to OpenGL.
 * eval_state first runs evaluate_layout for the rectangle, scene, camera, mode, border and fog;
 * given a viewport, a camera and a scene it goes on to evaluate_view and the drawing steps. Those
 * steps work through OpenGL's current matrix and state, so their order matters. The remaining code
 * stores, copies and restores the five own gizmos and presents them in one index space with the
 * scene's gizmos, whose lists become stale on a load and are rebuilt at the next evaluation.
 */
#include "wzr/effect/wzr_player_effect.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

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
// Indexed by the GIZMO_ values, and used by both save and load. Reordering the entries or the enum
// would send stored records to the wrong gizmo.
constexpr u32 kGizmoChunks[WzrPlayerEffectC::GIZMO_OWN_COUNT] = {0x2000, 0x3000, 0x4000, 0x5000,
                                                                0x6000};
constexpr u32 kRecordVersion = 1;

constexpr double kOneOverPi = 0.3183098861827565;

// The view for eye e looking at target c with up u, rolled by roll radians about the
// viewing axis, multiplied onto the current model-view matrix.
void look_at(const Vector3C& eye, const Vector3C& target, const Vector3C& up, float roll) {
  // f points from the target back to the eye, because OpenGL looks down the negative z axis. With
  // eye (0, -10, 0), target at the origin and up (0, 0, 1), f is (0, -1, 0), s is (1, 0, 0) and v
  // is (0, 0, 1).
  const Vector3C f = (eye - target).normalize();
  const Vector3C s = up.cross(f).normalize();
  const Vector3C v = f.cross(s).normalize();
  // OpenGL reads matrices column by column, so each group of four here is a column, and s, v and f
  // become the rows of the rotation.
  const GLfloat rows[16] = {s.x, v.x, f.x, 0.0f, s.y, v.y, f.y, 0.0f,
                            s.z, v.z, f.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  glMultMatrixf(rows);
  // The axis is f in scene coordinates, which is right only because this rotation is multiplied on
  // after the basis matrix and so reaches vertices before it.
  glRotated(-static_cast<double>(roll) * 180.0 * kOneOverPi, f.x, f.y, f.z);
  // Multiplied on last, so it applies to vertices first: they are made relative to the eye before
  // being rolled and turned.
  glTranslatef(-eye.x, -eye.y, -eye.z);
}

// The lights OpenGL names.
i32 gl_max_lights() {
  // Starts at zero so that a query that fails and writes nothing yields no lights.
  GLint max_lights = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
  return std::max<GLint>(max_lights, 0);
}

}  // namespace

WzrPlayerEffectC::WzrPlayerEffectC() : WzrPlayerEffectC(make_wzr_module_state()) {}

WzrPlayerEffectC::WzrPlayerEffectC(WzrModuleStatePtr state)
    : transform_(*this, new TransformGizmoC(this, GIZMO_TRANSFORM)),
      attributes_(*this, new AttributeGizmoC(this, GIZMO_ATTRIBUTES)),
      render_(*this, new RenderGizmoC(this, GIZMO_RENDER)),
      fog_(*this, new FogGizmoC(this, GIZMO_FOG)),
      border_(*this, new BorderGizmoC(this, GIZMO_BORDER)),
      state_(std::move(state)) {
  // Gives get_transform_matrix a usable result before the first frame is evaluated.
  frame_.layout.set_identity();
  glEnableClientState(GL_VERTEX_ARRAY);
}

// Makes no gizmos and touches no OpenGL state; restore later fills the five holders from another
// effect.
WzrPlayerEffectC::WzrPlayerEffectC(RestorableC* origin, WzrModuleStatePtr state)
    : EffectBaseC(origin), state_(std::move(state)) {}

WzrPlayerEffectC::~WzrPlayerEffectC() {
  // Listed light gizmos belong to their lights, which may outlive this effect.
  for (LightGizmoC* gizmo : light_gizmos_) {
    // A light gizmo has one parent effect, and another effect that listed it later has replaced
    // this one. Its link must then be left alone.
    if (gizmo->get_parent() == this) {
      gizmo->set_parent_effect(nullptr);
    }
  }
}

WzrPlayerEffectC* WzrPlayerEffectC::create_new() { return create_new(make_wzr_module_state()); }
WzrPlayerEffectC* WzrPlayerEffectC::create_new(WzrModuleStatePtr state) {
  // Yields null instead of throwing when memory runs out, so the caller has to check.
  return new (std::nothrow) WzrPlayerEffectC(std::move(state));
}
// The new effect gets the same module state, so both use the one noted time base.
WzrPlayerEffectC* WzrPlayerEffectC::create() { return create_new(state_); }
WzrPlayerEffectC* WzrPlayerEffectC::create(RestorableC* origin) {
  return new (std::nothrow) WzrPlayerEffectC(origin, state_);
}

void WzrPlayerEffectC::copy(RestorableC* source) {
  auto* effect = dynamic_cast<WzrPlayerEffectC*>(source);
  // Copying from itself or from another kind of object changes nothing.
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
  // Shared, where copy duplicates the contents: afterwards both effects refer to the same five
  // gizmos.
  transform_.share(effect->transform_);
  attributes_.share(effect->attributes_);
  render_.share(effect->render_);
  fog_.share(effect->fog_);
  border_.share(effect->border_);
  light_gizmos_ = effect->light_gizmos_;
  attribute_gizmos_ = effect->attribute_gizmos_;
}

// Writes the effect's own record and then one record per own gizmo in index order. A failing step
// does not stop the later ones; status gathers the results, and each begin_chunk keeps its
// matching end_chunk.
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
    // A record of another version is passed over without an error, as is an unknown id below, so
    // the rest of the document still loads.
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
  // Both flags are set even when reading failed, since some records may already have changed the
  // gizmos. needs_refresh_ makes the next evaluate_layout repeat the Scene and FPS notifications;
  // until the lists are rebuilt, lists_stale_ keeps the gizmo queries off the old pointers.
  needs_refresh_ = true;
  lists_stale_ = true;
  // CHUNK_END is how reading reports that it ran out of records, which is the normal finish here.
  return result == CHUNK_END ? CHUNK_OK : result;
}

// Lights come first and then node attributes, the order in which the Attributes gizmo lists them,
// so an index means the same gizmo before and after the lists are rebuilt.
std::vector<GizmoBaseC*> WzrPlayerEffectC::unlisted_scene_gizmos() {
  // A loaded effect lists the scene's gizmos at its first frame. A caller that asks
  // for them before (a tool showing the document) sees them found afresh each time:
  // nothing is kept that a reload of the scene could leave dangling.
  std::vector<GizmoBaseC*> gizmos;
  // Uses the time of the last evaluated frame, as the gizmo queries carry no time of their own.
  WzrImporterC* importer = attributes_->get_file(frame_.effect_time);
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
  // Indices past the own gizmos run through the lights and then the attributes. With two lights,
  // index 7 gives rest 2, which is past the lights, and becomes attribute gizmo 0.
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
  // The effect's default file is the value of the Attributes gizmo's Scene parameter.
  FileParamC* scene = attributes_->get_scene_param();
  change_child(this, scene, [&] { scene->set_file(time, file); });
}

// Only position and scale have a counterpart here; for other kinds the caller gets null.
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
  // Tests against the rectangle of the last evaluated frame, so a parameter changed since then
  // does not count yet. Points exactly on an edge are inside.
  const Box2C& box = frame_.rectangle;
  return point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y &&
         point.y <= box.max.y;
}

void WzrPlayerEffectC::initialize(u32, DeviceListC*, TimeBaseC* time_context) {
  if (time_context != nullptr) {
    // scene_time_at falls back on this time base when it is called without a time context.
    state_->player_time.note_player_initialized(*time_context);
  }
}

Box2C WzrPlayerEffectC::get_bbox() { return frame_.rectangle; }
const Matrix2C& WzrPlayerEffectC::get_transform_matrix() { return frame_.layout; }
const float* WzrPlayerEffectC::get_view_matrix() { return view_matrix_; }

// Marks the lists as current as well as emptying them, so the caller must refill them at once;
// until then only the five own gizmos are reported. The gizmos themselves are not deleted, as the
// effect does not own them.
void WzrPlayerEffectC::clear_listed_gizmos() {
  lists_stale_ = false;
  light_gizmos_.clear();
  attribute_gizmos_.clear();
}

void WzrPlayerEffectC::list_light_gizmo(LightGizmoC* gizmo) {
  if (gizmo != nullptr) {
    // The order of these calls fixes the order of the light gizmos in get_gizmo.
    light_gizmos_.push_back(gizmo);
  }
}

void WzrPlayerEffectC::list_attribute_gizmo(GizmoBaseC* gizmo) {
  if (gizmo != nullptr) {
    attribute_gizmos_.push_back(gizmo);
  }
}

void WzrPlayerEffectC::eval_state(i32 time, DeviceListC* device_list, TimeBaseC* time_context) {
  // Runs before the viewport is looked up, so the bounding box, hit test and frame getters are up
  // to date even when nothing can be drawn.
  evaluate_layout(time, time_context);
  DeviceObjectC* device =
      device_list != nullptr ? device_list->find_device_by_class(kOpenGLDeviceClassId) : nullptr;
  auto* viewport = device != nullptr ? static_cast<ViewportC*>(device->query_interface(
                                           SuperClassIdC(SUPERCLASS_VIEWPORT)))
                                     : nullptr;
  if (viewport == nullptr) {
    return;
  }
  // The projection spans the rectangle in layout coordinates, so the border corners can be issued
  // as they stand.
  viewport->set_ortho(frame_.rectangle, frame_.rectangle.min.x, frame_.rectangle.max.x,
                      frame_.rectangle.max.y, frame_.rectangle.min.y, -1.0f, 1.0f);
  // Drawn before the scene, which then covers the part of the quad behind it. It needs neither
  // camera nor scene.
  if (frame_.border) {
    draw_border();
  }
  if (frame_.camera == nullptr || frame_.scene == nullptr) {
    return;
  }
  // RENDER_SWITCH_NA means that lighting is left as it is, so it counts as unlit here, and
  // OpenGL's limit is asked for only when lights will be issued.
  const bool lit = frame_.lighting != 0 && frame_.lighting != RENDER_SWITCH_NA;
  evaluate_view(lit ? gl_max_lights() : 0);
  // The view has to be set before draw_scene, because OpenGL transforms light positions by the
  // model-view matrix current when they are given. end_frame comes last to undo the lights and
  // fog.
  set_view(*viewport);
  set_fog();
  draw_scene(device, device_list, time_context);
  end_frame();
}

const WzrPlayerFrameC& WzrPlayerEffectC::evaluate_frame(i32 time, TimeBaseC* time_context,
                                                        i32 max_lights) {
  evaluate_layout(time, time_context);
  // Unlike a drawn frame's, the view part of this one is never left from an earlier one.
  frame_.projection = {};
  frame_.view = {};
  frame_.lights.clear();
  evaluate_view(max_lights);
  // Refers to the effect's own frame, so the next evaluation overwrites what the caller sees.
  return frame_;
}

void WzrPlayerEffectC::evaluate_layout(i32 time, TimeBaseC* time_context) {
  frame_.effect_time = time;
  // After a load the scene lists, camera labels and time scale are brought up to date before the
  // parameters are read for this frame. The Scene notification also clears lists_stale_.
  if (needs_refresh_) {
    attributes_->update_notify(AttributeGizmoC::SCENE, time);
    attributes_->update_notify(AttributeGizmoC::FPS, time);
    needs_refresh_ = false;
  }

  const Vector2C scale = transform_->get_scale(time);
  const Vector2C position = transform_->get_pos(time);
  frame_.layout = Matrix2C().set_scale(scale) * Matrix2C().set_trans(position);
  // The rectangle is centred on the local origin. A size of 320 by 200 at scale 0.5 and position
  // zero spans (-80, -50) to (80, 50).
  const Vector2C half = attributes_->get_size(time) * 0.5f;
  frame_.rectangle =
      Box2C(frame_.layout.transform_point(-half), frame_.layout.transform_point(half));
  frame_.scene = attributes_->get_file(time);
  frame_.scene_time = frame_.scene != nullptr ? scene_time_at(*frame_.scene, time, time_context) : 0;
  // Comes from the scale alone, not from the size: scale (2, 1) gives 2. The absolute value keeps
  // a mirrored layout positive, and a zero in either axis gives 1 instead of a division by zero.
  frame_.aspect = scale.x != 0.0f && scale.y != 0.0f ? std::fabs(scale.x / scale.y) : 1.0f;

  frame_.camera = attributes_->get_camera(time);
  frame_.mode = attributes_->get_mode(time);
  frame_.wire_color = attributes_->get_wire_color(time);

  // Must precede the reads below, which take the values that these two calls evaluated for this
  // time.
  render_->evaluate(time);
  border_->evaluate(time);
  frame_.lighting = render_->get_cache().lighting;
  frame_.border = border_->enabled != 0;
  if (frame_.border) {
    frame_.border_color = border_->color;
    const float s = static_cast<float>(border_->size);
    // The four tables run in parallel with border_corners: bottom left, bottom right, upper right,
    // upper left. With half size (160, 100), border size 10 and no shift, the first corner is
    // (-170, -110). The layout matrix is applied after that, so the border scales with the effect.
    const Vector2C local[4] = {Vector2C(-half.x, -half.y), Vector2C(half.x, -half.y),
                               Vector2C(half.x, half.y), Vector2C(-half.x, half.y)};
    const Vector2C shifts[4] = {border_->bl_shift, border_->br_shift, border_->ur_shift,
                                border_->ul_shift};
    const Vector2C outward[4] = {Vector2C(-1.0f, -1.0f), Vector2C(1.0f, -1.0f),
                                 Vector2C(1.0f, 1.0f), Vector2C(-1.0f, 1.0f)};
    for (int k = 0; k < 4; ++k) {
      frame_.border_corners[k] =
          frame_.layout.transform_point(local[k] + shifts[k] + outward[k] * s);
    }
  }

  frame_.fog.mode = fog_->get_FogMode(time);
  frame_.fog.color = fog_->get_FogColor(time);
  frame_.fog.density = fog_->get_FogDensity(time);
  frame_.fog.start = fog_->get_FogStart(time);
  frame_.fog.end = fog_->get_FogEnd(time);
}

// Turns effect time into scene ticks by way of frames at the effect's FPS parameter, not the
// scene's own frame speed. With 160 ticks per frame and first frame 10, 2.5 frames give 400 + 1600
// = 2000. The result is not limited to the scene's last frame.
i32 WzrPlayerEffectC::scene_time_at(WzrImporterC& importer, i32 time, TimeBaseC* time_context) {
  std::int32_t frame_speed = 0;
  std::int32_t ticks_per_frame = 0;
  std::int32_t first_frame = 0;
  std::int32_t last_frame = 0;
  importer.get_time_parameters(frame_speed, ticks_per_frame, first_frame, last_frame);
  const double fps = attributes_->get_fps(time);
  TimeBaseC& time_base = time_context != nullptr ? *time_context : state_->player_time.get_time_base();
  const double frames = time_base.from_ticks(time, fps);
  // Truncating after the multiplication keeps fractions of a frame down to one tick. Both products
  // are formed in double, so a large one cannot overflow an i32 before the conversion.
  return truncate_to_i32(std::trunc(frames * ticks_per_frame) +
                      static_cast<double>(ticks_per_frame) * first_frame);
}

void WzrPlayerEffectC::evaluate_view(i32 max_lights) {
  CameraC* camera = frame_.camera;
  WzrImporterC* importer = frame_.scene;
  if (camera == nullptr || importer == nullptr) {
    return;
  }
  // The getters below return what this call evaluated, so it has to come first.
  camera->evaluate(frame_.scene_time, frame_.effect_time);
  // Adding 1 to the near distance means that a camera with near 0 still gets a plane at 1, as a
  // perspective projection needs a positive one.
  frame_.projection = {camera->get_field_of_view() * kRadiansToDegrees, frame_.aspect,
                       camera->get_near() + 1.0f, camera->get_far()};
  const Vector3C offset = camera->get_world_position(*importer->get_scenegraph(), frame_.scene_time);
  // The same offset moves eye and target, so the node's position shifts the camera without
  // changing its viewing direction.
  frame_.view = {offset + camera->get_position(), offset + camera->get_target_position(),
                 Vector3C(0.0f, 0.0f, 1.0f), camera->get_roll()};
  // Emptied before the lighting test, so an unlit frame does not keep the lights of an earlier
  // one.
  frame_.lights.clear();
  if (frame_.lighting != 0 && frame_.lighting != RENDER_SWITCH_NA) {
    evaluate_lights(*importer, max_lights);
  }
}

void WzrPlayerEffectC::evaluate_lights(WzrImporterC& importer, i32 max_lights) {
  // OpenGL names only so many lights: the scene's further lights are not issued.
  const i32 count = std::min<i32>(importer.get_light_count(), std::max<i32>(max_lights, 0));
  // Entry i stands for scene light i and for GL_LIGHT0 + i. Disabled lights keep their entry, so
  // the numbering does not shift.
  frame_.lights.resize(static_cast<std::size_t>(count));
  for (i32 i = 0; i < count; ++i) {
    LightC* light = importer.get_light(i);
    light->evaluate(frame_.scene_time, frame_.effect_time);
    WzrPlayerFrameC::LightC& issued = frame_.lights[static_cast<std::size_t>(i)];
    // Only the low byte counts: a value of 0x100 is off.
    issued.enabled = (light->get_enabled() & 0xFF) != 0;
    if (!issued.enabled) {
      continue;
    }
    issued.constant_attenuation = light->get_constant_attenuation();
    issued.linear_attenuation = light->get_linear_attenuation();
    issued.quadratic_attenuation = light->get_quadratic_attenuation();
    const ColorC& d = light->get_diffuse();
    const float k = light->get_intensity();
    const ColorC& sp = light->get_specular();
    const Vector3C& p = light->get_position();
    // Intensity scales the diffuse colour only: 0.5 at intensity 2 is issued as 1.0, while the
    // specular colour goes out unchanged.
    issued.diffuse[0] = d.r * k;
    issued.diffuse[1] = d.g * k;
    issued.diffuse[2] = d.b * k;
    issued.specular[0] = sp.r;
    issued.specular[1] = sp.g;
    issued.specular[2] = sp.b;
    issued.position[0] = p.x;
    issued.position[1] = p.y;
    issued.position[2] = p.z;
  }
}

void WzrPlayerEffectC::draw_border() {
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_TEXTURE_2D);
  // The border reaches outside the frame's rectangle, so a scissor box must not cut it off.
  glDisable(GL_SCISSOR_TEST);
  // Without depth writes the quad leaves nothing in the depth buffer that could hide the scene.
  glDepthMask(GL_FALSE);
  const ColorC& c = frame_.border_color;
  glColor4f(c.r, c.g, c.b, c.a);
  static const GLfloat kTexCoords[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
  glBegin(GL_QUADS);
  for (int k = 0; k < 4; ++k) {
    glTexCoord2fv(kTexCoords[k]);
    glVertex2f(frame_.border_corners[k].x, frame_.border_corners[k].y);
  }
  glEnd();
}

void WzrPlayerEffectC::set_view(ViewportC& viewport) {
  const WzrPlayerFrameC::ProjectionC& p = frame_.projection;
  viewport.set_perspective(frame_.rectangle, p.fov_degrees, p.aspect, p.near_plane, p.far_plane);
  render_->clear();
  render_->apply();
  // look_at multiplies onto the current matrix and loads no identity, so the model-view matrix
  // must be selected first, and whatever it already holds carries into the view.
  glMatrixMode(GL_MODELVIEW);
  look_at(frame_.view.eye, frame_.view.target, frame_.view.up, frame_.view.roll);
  // Read back now, before the node transforms of draw_scene can alter the matrix.
  glGetFloatv(GL_MODELVIEW_MATRIX, view_matrix_);
}

void WzrPlayerEffectC::set_fog() {
  const WzrPlayerFrameC::FogC& fog = frame_.fog;
  if (fog.mode == 0) {
    glDisable(GL_FOG);
    return;
  }
  glEnable(GL_FOG);
  // A nonzero mode goes to OpenGL unchanged, so it must be one of OpenGL's own fog mode values.
  // Density matters to the exponential modes, start and end to the linear one; setting them
  // together avoids a case for each.
  glFogi(GL_FOG_MODE, fog.mode);
  const GLfloat colour[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
  glFogfv(GL_FOG_COLOR, colour);
  glFogf(GL_FOG_DENSITY, fog.density);
  glFogf(GL_FOG_START, fog.start);
  glFogf(GL_FOG_END, fog.end);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
}

void WzrPlayerEffectC::set_lights() {
  // Zero turns lighting off, RENDER_SWITCH_NA leaves OpenGL's setting alone, and other values
  // issue the frame's lights.
  if (frame_.lighting == 0) {
    glDisable(GL_LIGHTING);
    return;
  }
  if (frame_.lighting == RENDER_SWITCH_NA) {
    return;
  }
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  for (std::size_t i = 0; i < frame_.lights.size(); ++i) {
    const WzrPlayerFrameC::LightC& light = frame_.lights[i];
    const GLenum name = GL_LIGHT0 + static_cast<GLenum>(i);
    if (!light.enabled) {
      // Switched off explicitly, as OpenGL may still have this light enabled from earlier drawing.
      glDisable(name);
      continue;
    }
    glLightf(name, GL_CONSTANT_ATTENUATION, light.constant_attenuation);
    glLightf(name, GL_LINEAR_ATTENUATION, light.linear_attenuation);
    glLightf(name, GL_QUADRATIC_ATTENUATION, light.quadratic_attenuation);
    glLightfv(name, GL_DIFFUSE, light.diffuse);
    glLightfv(name, GL_SPECULAR, light.specular);
    glLightfv(name, GL_POSITION, light.position);
    glEnable(name);
  }
  glEnable(GL_LIGHTING);
}

void WzrPlayerEffectC::draw_scene(DeviceObjectC* device, DeviceListC* device_list,
                                  TimeBaseC* time_context) {
  WzrImporterC* importer = frame_.scene;
  if (frame_.mode == WZR_MODE_MATERIAL_VERTEX_COLOUR || frame_.mode == WZR_MODE_VERTEX_COLOUR ||
      frame_.mode == WZR_MODE_DIFFUSE_OPACITY) {
    // In these three modes the current colour feeds the lit material, so vertex colours show under
    // lighting.
    glEnable(GL_COLOR_MATERIAL);
  }
  set_lights();
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  GLint stack_depth = 0;
  GLint stack_limit = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stack_depth);
  glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &stack_limit);
  // The room is how many more matrices can be pushed before OpenGL's stack overflows: a limit of
  // 32 at depth 2 leaves 30. The nesting depth starts at 0 for the root nodes.
  DrawPassC pass{importer,
                 ItemDrawArgsC{device, frame_.scene_time, frame_.effect_time, device_list,
                               time_context},
                 0, std::max(0, stack_limit - stack_depth)};
  for (const auto& root : *importer->get_scenegraph()) {
    render_item(root.get(), pass);
  }
}

void WzrPlayerEffectC::end_frame() {
  // The same condition as in set_lights, so the lights enabled there are switched off again.
  // OpenGL state outlives the frame and would otherwise light or fog whatever is drawn next.
  if (frame_.lighting != 0 && frame_.lighting != RENDER_SWITCH_NA) {
    for (std::size_t i = 0; i < frame_.lights.size(); ++i) {
      glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    }
  }
  glDisable(GL_FOG);
}
