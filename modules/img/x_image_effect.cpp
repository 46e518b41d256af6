/*
 * Draws an image as a blended quad in layout units and keeps the results that later queries need.
 * Each eval_state reads the parameters for one time into a FrameValuesC, evaluates the image,
 * stores geometry_ and transform_matrix_, and only then decides whether to call draw. hit_test,
 * get_bbox and get_transform_matrix answer from those stored results, so they describe the last
 * evaluated time. The parameters live in three gizmos that can be null in an effect made for
 * restore, so lookups go through param, which allows for that. draw saves the OpenGL state before
 * changing it and puts it back at the end.
 */
#include "modules/img/x_image_effect.h"

#include "platform/opengl_functions.h"

#include <algorithm>
#include <cmath>

#include "animation/device/device_list.h"
#include "animation/device/graphics_device.h"
#include "animation/device/viewport.h"
#include "animation/files/file_handle.h"
#include "animation/files/image_importable.h"
#include "animation/gizmos/param_list_gizmo.h"
#include "animation/math/color.h"
#include "animation/math/math_constants.h"
#include "animation/chunk/chunk_records.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "modules/img/layer_shader.h"

namespace {

// These ids are written into saved files and matched again in load, so changing one makes existing
// files lose that part of the effect.
constexpr u32 kEffectChunk = 0x1000;
constexpr u32 kTransformChunk = 0x2000;
constexpr u32 kImageChunk = 0x3000;
constexpr u32 kColorChunk = 0x4000;
// load passes over a chunk with any other version, so raising this number also needs a branch
// there for the old layout.
constexpr u32 kChunkVersion = 1;

// What bind_image's mode means to the image importers: bind with their default sampling.
constexpr std::int32_t kBindMode = 40;

constexpr float kUnbounded = 0.0f;  // min = max: no range

// Labels are numbered from 0 in the order given, so each list must follow its XIMAGE_ constants.
// The four blend labels get 0 to 3, which makes "Multiply" 2, the value of XIMAGE_BLEND_MULTIPLY.
IntParamC* choice(ParamListGizmoC* gizmo, const char* name, i32 id,
                  std::initializer_list<const char*> labels) {
  IntParamC* param = IntParamC::create_new(gizmo, name, 0, id, PARAM_STYLE_LABELS, true, 0,
                                           static_cast<i32>(labels.size()) - 1, 1);
  i32 value = 0;
  for (const char* label : labels) {
    param->add_label(value++, label);
  }
  gizmo->add_parameter(param);
  return param;
}

void vector2(ParamListGizmoC* gizmo, const char* name, i32 id, Vector2C value, i32 style,
             float increment) {
  gizmo->add_parameter(Vector2ParamC::create_new(gizmo, name, value, id, style, true,
                                                 Vector2C(kUnbounded, kUnbounded),
                                                 Vector2C(kUnbounded, kUnbounded), increment));
}

// Blend functions (colour source, colour destination, alpha source, alpha destination).
struct BlendFunctionsC {
  GLenum colour_source, colour_destination, alpha_source, alpha_destination;
};

// Add, Multiply and Screen use zero and one for alpha, which leaves the destination's alpha
// untouched. With source 0.5 over destination 0.8, Multiply gives 0.5 x 0.8 = 0.4 and Screen gives
// 0.5 x (1 - 0.8) + 0.8 = 0.9. Neither of these two reads the source alpha, so a fade has to be in
// the source colour already.
BlendFunctionsC blend_functions(i32 blend) {
  switch (blend) {
    case XIMAGE_BLEND_ADD:
      return {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE};
    case XIMAGE_BLEND_MULTIPLY:
      return {GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE};
    case XIMAGE_BLEND_SCREEN:
      return {GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_ZERO, GL_ONE};
    default:
      return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  }
}

// Texture sampling that X-Image changes, put back after drawing so that other users
// of the same texture (a scene's material, another layer) see it as it was.
struct SamplingC {
  GLint min_filter, mag_filter, wrap_s, wrap_t;

  // Reads from whatever texture is bound on the active unit. Call it after binding the image and
  // before the first change, and call apply while the same texture is still bound.
  static SamplingC current() {
    SamplingC s{};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &s.min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &s.mag_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s.wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &s.wrap_t);
    return s;
  }
  void apply() const {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_s);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_t);
  }
};

}  // namespace

// The initial values here are what a frame uses when a gizmo or parameter is not found, since
// read_values then leaves the field alone.
struct XImageEffectC::FrameValuesC {
  LayerPlacementC placement;
  FileHandleC* file = nullptr;
  i32 image_time = 0;
  i32 wrap = XIMAGE_WRAP_CLAMP;
  i32 filter = XIMAGE_FILTER_LINEAR;
  ColorC tint{1.0f, 1.0f, 1.0f, 1.0f};
  float opacity = 1.0f;
  i32 blend = XIMAGE_BLEND_NORMAL;
};

// Gizmo ids equal the indices get_gizmo answers to. Parameter ids start again at 0 in each gizmo:
// 0 is Position in "Transform", the file in "Image" and Tint in "Color", so an id means something
// only together with its gizmo.
XImageEffectC::XImageEffectC()
    : transform_(*this, ParamListGizmoC::create_new(this, "Transform", XIMAGE_TRANSFORM)),
      image_(*this, ParamListGizmoC::create_new(this, "Image", XIMAGE_IMAGE)),
      color_(*this, ParamListGizmoC::create_new(this, "Color", XIMAGE_COLOR)) {
  ParamListGizmoC* const transform = transform_.get();
  ParamListGizmoC* const image = image_.get();
  ParamListGizmoC* const color = color_.get();
  vector2(transform, "Position", XIMAGE_POSITION, Vector2C(0.0f, 0.0f),
          PARAM_STYLE_POSITION | PARAM_STYLE_NUMERIC, 0.1f);
  vector2(transform, "Size", XIMAGE_SIZE, Vector2C(0.0f, 0.0f), PARAM_STYLE_NUMERIC, 0.1f);
  vector2(transform, "Scale", XIMAGE_SCALE, Vector2C(1.0f, 1.0f),
          PARAM_STYLE_SCALE | PARAM_STYLE_NUMERIC, 0.01f);
  transform->add_parameter(FloatParamC::create_new(transform, "Rotation", 0.0f, XIMAGE_ROTATION,
                                                   PARAM_STYLE_NUMERIC, true, kUnbounded,
                                                   kUnbounded, 0.1f));
  vector2(transform, "Pivot", XIMAGE_PIVOT, Vector2C(0.5f, 0.5f), PARAM_STYLE_NUMERIC, 0.01f);

  image->add_parameter(FileParamC::create_new(image, "Image",
                                              SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER),
                                              ClassIdentifierC(), XIMAGE_FILE, PARAM_STYLE_FILE,
                                              true));
  choice(image, "Fit", XIMAGE_FIT, {"Stretch", "Keep Aspect"});
  choice(image, "Wrap", XIMAGE_WRAP, {"Clamp", "Repeat"});
  choice(image, "Filter", XIMAGE_FILTER, {"Linear", "Nearest"});
  vector2(image, "UV Offset", XIMAGE_UV_OFFSET, Vector2C(0.0f, 0.0f), PARAM_STYLE_NUMERIC, 0.01f);
  vector2(image, "UV Scale", XIMAGE_UV_SCALE, Vector2C(1.0f, 1.0f), PARAM_STYLE_NUMERIC, 0.01f);

  color->add_parameter(ColorParamC::create_new(color, "Tint", ColorC(1.0f, 1.0f, 1.0f, 1.0f),
                                               XIMAGE_TINT, PARAM_STYLE_COLOR, true));
  color->add_parameter(FloatParamC::create_new(color, "Opacity", 1.0f, XIMAGE_OPACITY,
                                               PARAM_STYLE_NUMERIC, true, 0.0f, 1.0f, 0.01f));
  choice(color, "Blend", XIMAGE_BLEND, {"Normal", "Add", "Multiply", "Screen"});
}

XImageEffectC::XImageEffectC(RestorableC* origin) : EffectBaseC(origin) {}

XImageEffectC::~XImageEffectC() = default;

XImageEffectC* XImageEffectC::create() { return new XImageEffectC(); }

XImageEffectC* XImageEffectC::create(RestorableC* origin) { return new XImageEffectC(origin); }

// A null source or one of another class leaves this effect unchanged. The gizmos are taken over
// with copy_from here, whereas restore shares the source's.
void XImageEffectC::copy(RestorableC* source) {
  auto* effect = dynamic_cast<XImageEffectC*>(source);
  if (effect == nullptr) {
    return;
  }
  EffectBaseC::copy(effect);
  transform_.copy_from(effect->transform_);
  image_.copy_from(effect->image_);
  color_.copy_from(effect->color_);
}

void XImageEffectC::restore(RestorableC* source) {
  auto* effect = dynamic_cast<XImageEffectC*>(source);
  if (effect == nullptr) {
    return;
  }
  EffectBaseC::restore(effect);
  transform_.share(effect->transform_);
  image_.share(effect->image_);
  color_.share(effect->color_);
}

// The base class data goes first in a chunk of its own, then one chunk for each gizmo. A failed
// write does not stop the sequence; every result goes into status, which supplies the return
// value.
u32 XImageEffectC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->begin_chunk(kEffectChunk, kChunkVersion));
  status.keep(EffectBaseC::save(saver));
  status.keep(saver->end_chunk());
  const std::pair<u32, ParamListGizmoC*> gizmos[] = {
      {kTransformChunk, transform_.get()},
      {kImageChunk, image_.get()},
      {kColorChunk, color_.get()}};
  for (const auto& [chunk, gizmo] : gizmos) {
    // An effect without its gizmos writes no chunk for them, and load does not require one.
    if (gizmo != nullptr) {
      status.keep(saver->begin_chunk(chunk, kChunkVersion));
      status.keep(gizmo->save(saver));
      status.keep(saver->end_chunk());
    }
  }
  return status.get();
}

// Chunks are recognised by id, so their order in the file does not matter here. Unknown ids and
// other versions return CHUNK_OK with nothing read, which lets loading go on to the next record.
u32 XImageEffectC::load(ChunkLoaderC* loader) {
  const u32 result = read_effect_records(loader, [&](u32 id, u32 version) -> u32 {
    if (version != kChunkVersion) {
      return CHUNK_OK;
    }
    ParamListGizmoC* gizmo = id == kTransformChunk ? transform_.get()
                             : id == kImageChunk   ? image_.get()
                             : id == kColorChunk   ? color_.get()
                                                   : nullptr;
    // The effect record has no gizmo, so it must be handled before the null test below, which
    // would pass over it as unknown.
    if (id == kEffectChunk) {
      return EffectBaseC::load(loader);
    }
    return gizmo != nullptr ? gizmo->load(loader) : CHUNK_OK;
  });
  // Reaching the end of the records is the normal way to finish, so it is reported as success;
  // other codes pass through.
  return result == CHUNK_END ? CHUNK_OK : result;
}

i32 XImageEffectC::get_gizmo_count() { return 3; }

GizmoBaseC* XImageEffectC::get_gizmo(i32 index) {
  switch (index) {
    case XIMAGE_TRANSFORM:
      return transform_.get();
    case XIMAGE_IMAGE:
      return image_.get();
    case XIMAGE_COLOR:
      return color_.get();
    default:
      return nullptr;
  }
}

ClassIdentifierC XImageEffectC::get_class_id() { return kXImageClassId; }

const char* XImageEffectC::get_class_name() { return kXImageClassName; }

// Gives null when the gizmo is missing or the parameter has a type other than T, so callers test
// the result and need no checks of their own.
template <typename T>
T* XImageEffectC::param(ParamListGizmoC* gizmo, i32 id) const {
  return gizmo != nullptr ? dynamic_cast<T*>(gizmo->find_parameter(id)) : nullptr;
}

void XImageEffectC::set_default_file(i32 time, FileHandleC* file) {
  if (auto* image = param<FileParamC>(image_.get(), XIMAGE_FILE)) {
    change_child(this, image, [&] { image->set_file(time, file); });
  }
}

ParameterBaseC* XImageEffectC::get_default_param(i32 kind) {
  switch (kind) {
    case DEFAULT_PARAM_POSITION:
      return param<Vector2ParamC>(transform_.get(), XIMAGE_POSITION);
    case DEFAULT_PARAM_SCALE:
      return param<Vector2ParamC>(transform_.get(), XIMAGE_SCALE);
    default:
      return nullptr;
  }
}

// Counts how many edges a ray going right from the point crosses; an odd count means inside. For
// corners (0,0), (2,0), (2,2), (0,2) and point (1,1), the left edge is met at x = 0 and not
// counted, the right edge at x = 2 is, so the result is true.
bool XImageEffectC::hit_test(const Vector2C& point) {
  bool inside = false;
  const Vector2C* corners = geometry_.rectangle;
  // j trails i by one and starts at 3, so the first edge joins the last corner to the first and
  // closes the outline.
  for (i32 i = 0, j = 3; i < 4; j = i++) {
    const Vector2C& a = corners[i];
    const Vector2C& b = corners[j];
    // Each edge includes its lower y and excludes its upper one, so a ray through a shared corner
    // does not count both edges of a side twice. A horizontal edge fails both tests, which keeps
    // the division below from dividing by zero.
    if ((a.y <= point.y && point.y < b.y) || (b.y <= point.y && point.y < a.y)) {
      const float x = (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x;
      if (point.x < x) {
        inside = !inside;
      }
    }
  }
  return inside;
}

void XImageEffectC::initialize(u32, DeviceListC*, TimeBaseC*) {}

// Samples every parameter at the same time, so that the geometry and the drawing of a frame agree.
// The file parameter also supplies image_time, the time at which the image itself is evaluated.
XImageEffectC::FrameValuesC XImageEffectC::read_values(i32 time) {
  FrameValuesC v;
  LayerPlacementC& p = v.placement;
  auto read_vector = [&](ParamListGizmoC* gizmo, i32 id, Vector2C& out) {
    if (auto* param_ = param<Vector2ParamC>(gizmo, id)) {
      param_->get_val(time, out);
    }
  };
  auto read_choice = [&](ParamListGizmoC* gizmo, i32 id, i32 count) {
    i32 value = 0;
    if (auto* param_ = param<IntParamC>(gizmo, id)) {
      param_->get_val(time, &value);
    }
    // A value out of range becomes the first choice, not the nearest: a blend of 7 with count 4
    // gives 0, Normal.
    return value >= 0 && value < count ? value : 0;
  };
  read_vector(transform_.get(), XIMAGE_POSITION, p.position);
  read_vector(transform_.get(), XIMAGE_SIZE, p.size);
  read_vector(transform_.get(), XIMAGE_SCALE, p.scale);
  read_vector(transform_.get(), XIMAGE_PIVOT, p.pivot);
  if (auto* rotation = param<FloatParamC>(transform_.get(), XIMAGE_ROTATION)) {
    rotation->get_val(time, p.rotation_degrees);
  }
  if (auto* file = param<FileParamC>(image_.get(), XIMAGE_FILE)) {
    file->get_file(time, &v.file, &v.image_time);
  }
  p.fit = static_cast<ImageFitE>(read_choice(image_.get(), XIMAGE_FIT, 2));
  v.wrap = read_choice(image_.get(), XIMAGE_WRAP, 2);
  v.filter = read_choice(image_.get(), XIMAGE_FILTER, 2);
  read_vector(image_.get(), XIMAGE_UV_OFFSET, p.uv_offset);
  read_vector(image_.get(), XIMAGE_UV_SCALE, p.uv_scale);
  if (auto* tint = param<ColorParamC>(color_.get(), XIMAGE_TINT)) {
    tint->get_val(time, v.tint);
  }
  if (auto* opacity = param<FloatParamC>(color_.get(), XIMAGE_OPACITY)) {
    opacity->get_val(time, v.opacity);
  }
  // The finite test comes first because clamp lets NaN through. 1.5 becomes 1, while NaN and
  // infinity become 0, and eval_state draws nothing at 0.
  v.opacity = std::isfinite(v.opacity) ? std::clamp(v.opacity, 0.0f, 1.0f) : 0.0f;
  v.blend = read_choice(color_.get(), XIMAGE_BLEND, 4);
  return v;
}

// Geometry and matrix are stored before the early return, so the bounding box, hit test and
// transform stay current even when there is no device or the layer is fully faded.
void XImageEffectC::eval_state(i32 time, DeviceListC* device_list, TimeBaseC* time_context) {
  const FrameValuesC values = read_values(time);
  ImportableBaseC* importable = values.file != nullptr ? values.file->get_importable() : nullptr;
  ImageImportableC* image = nullptr;
  // The superclass test is what makes the static_cast below valid, as a file parameter's
  // importable is only known by its base type. The image is evaluated before draw, so its own
  // rendering cannot disturb the state set up there.
  if (importable != nullptr &&
      importable->get_super_class_id() == SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER)) {
    image = static_cast<ImageImportableC*>(importable);
    // A nested scene's texture is drawn now, for this time.
    image->eval_state(values.image_time, device_list, time_context);
  }
  const float width = image != nullptr ? image->get_width() : 0.0f;
  const float height = image != nullptr ? image->get_height() : 0.0f;
  geometry_ = compute_layer_geometry(values.placement, width, height);
  // The matrix carries rotation and position only, not scale or pivot. At 90 degrees its first two
  // vectors are about (0, 1) and (-1, 0).
  const float radians = values.placement.rotation_degrees * kPi / 180.0f;
  transform_matrix_ = Matrix2C(Vector2C(std::cos(radians), std::sin(radians)),
                               Vector2C(-std::sin(radians), std::cos(radians)),
                               values.placement.position);

  DeviceObjectC* device = device_list != nullptr ? device_list->find_device_by_super_class(
                                                       SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE))
                                                 : nullptr;
  // Writing the size tests as !(width > 0) also rejects NaN, which width <= 0 would let through.
  if (image == nullptr || device == nullptr || !geometry_.drawable || !(width > 0.0f) ||
      !(height > 0.0f) || values.opacity <= 0.0f) {
    return;
  }
  draw(values, image, static_cast<GraphicsDeviceC*>(device));
}

void XImageEffectC::draw(const FrameValuesC& values, ImageImportableC* image,
                         GraphicsDeviceC* device) {
  auto* viewport =
      static_cast<ViewportC*>(device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
  if (viewport == nullptr) {
    return;
  }
  const Box2C reference = viewport->get_reference_layout();
  // A layout with no width or height would give the projection an empty range to divide by.
  if (reference.min.x == reference.max.x || reference.min.y == reference.max.y) {
    return;
  }
  // The attribute stack covers neither the matrices nor the current program, so those are saved
  // separately. It is pushed before the matrix mode changes, so that the final pop brings the
  // caller's mode back too.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  GLint previous_program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous_program);

  // The y limits go from max to min while x goes from min to max; swapping either pair would
  // mirror the layer.
  viewport->set_ortho(reference, reference.min.x, reference.max.x, reference.max.y,
                      reference.min.y, -1.0f, 1.0f);
  // State left by earlier drawing could hide or recolour the quad, so each test and effect that
  // might is turned off here. glPopAttrib turns them back on where they were on.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Unit 0 must be active before the image is bound: the texture calls below act on the active
  // unit, and the shader's sampler is set to 0.
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);

  image->bind_image(device, kBindMode);
  // The attribute stack saved the parameters of the texture bound at the push, which need not be
  // this one, so the image's sampling is recorded here, after the bind and before the changes.
  const SamplingC before = SamplingC::current();
  const GLint wrap = values.wrap == XIMAGE_WRAP_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (values.filter == XIMAGE_FILTER_NEAREST) {
    // GL_NEAREST reads only the base level, so it works for a texture with or without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else {
    // The importer's minification stays: only its own textures have mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }

  const BlendFunctionsC functions = blend_functions(values.blend);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(functions.colour_source, functions.colour_destination,
                      functions.alpha_source, functions.alpha_destination);
  const ColorC& tint = values.tint;
  // The two fades multiply: a tint alpha of 0.5 at opacity 0.5 draws at 0.25.
  const float alpha = tint.a * values.opacity;
  // Asked for at each draw and not kept, because the program belongs to the current context. It
  // has to be in use before the uniforms are set, as glUniform acts on the program in use.
  if (const LayerShaderC* shader = layer_shader()) {
    glUseProgram(shader->program);
    glUniform1i(shader->image, 0);
    glUniform1i(shader->blend, values.blend);
    glUniform4f(shader->tint, tint.r, tint.g, tint.b, alpha);
  } else {
    // Without the shader, the texture is multiplied by the current colour, which carries the same
    // tint and alpha.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(tint.r, tint.g, tint.b, alpha);
  }
  glBegin(GL_QUADS);
  // uv and quad are parallel arrays, so corner i of one belongs to corner i of the other. The
  // vertices go out as stored; transform_matrix_ is not applied here.
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(geometry_.uv[i].x, geometry_.uv[i].y);
    glVertex2f(geometry_.quad[i].x, geometry_.quad[i].y);
  }
  glEnd();

  glUseProgram(static_cast<GLuint>(previous_program));
  // Must run before glPopAttrib, which brings back the earlier texture binding and active unit;
  // after it, these values would land on another texture.
  before.apply();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

// A changed parameter shows up here only after the next eval_state.
Box2C XImageEffectC::get_bbox() { return geometry_.bbox; }

const Matrix2C& XImageEffectC::get_transform_matrix() { return transform_matrix_; }
