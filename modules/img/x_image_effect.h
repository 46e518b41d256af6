// The "X-Image" effect: a 2D image layer. It draws the image of its Image parameter
// (any image importer: PNG, JPEG, JPEG 2000, a nested scene's texture) as a rectangle
// in layout units, placed, rotated about a pivot, tinted, faded and blended, with the
// texture clamped or tiled, scrolled and filtered as its parameters say. Gizmos and
// parameters are listed in docs/image-modules.md. Operations continue EffectBaseC's
// table.
#pragma once

#include "animation/effects/effect_base.h"
#include "animation/object/sub_object.h"
#include "animation/math/box2.h"
#include "animation/math/matrix2.h"
#include "animation/math/vector2.h"
#include "modules/img/layer_geometry.h"

class ColorParamC;
class FileParamC;
class FloatParamC;
class GraphicsDeviceC;
class ImageImportableC;
class IntParamC;
class ParamListGizmoC;
class Vector2ParamC;

inline const ClassIdentifierC kXImageClassId{0x18da039d, 0xa74b471f};
inline constexpr const char* kXImageClassName = "X-Image";

// Gizmos (index and id).
inline constexpr i32 XIMAGE_TRANSFORM = 0;
inline constexpr i32 XIMAGE_IMAGE = 1;
inline constexpr i32 XIMAGE_COLOR = 2;
// "Transform" parameters.
inline constexpr i32 XIMAGE_POSITION = 0;
inline constexpr i32 XIMAGE_SIZE = 1;
inline constexpr i32 XIMAGE_SCALE = 2;
inline constexpr i32 XIMAGE_ROTATION = 3;
inline constexpr i32 XIMAGE_PIVOT = 4;
// "Image" parameters.
inline constexpr i32 XIMAGE_FILE = 0;
inline constexpr i32 XIMAGE_FIT = 1;
inline constexpr i32 XIMAGE_WRAP = 2;
inline constexpr i32 XIMAGE_FILTER = 3;
inline constexpr i32 XIMAGE_UV_OFFSET = 4;
inline constexpr i32 XIMAGE_UV_SCALE = 5;
// "Color" parameters.
inline constexpr i32 XIMAGE_TINT = 0;
inline constexpr i32 XIMAGE_OPACITY = 1;
inline constexpr i32 XIMAGE_BLEND = 2;

inline constexpr i32 XIMAGE_WRAP_CLAMP = 0;
inline constexpr i32 XIMAGE_WRAP_REPEAT = 1;
inline constexpr i32 XIMAGE_FILTER_LINEAR = 0;
inline constexpr i32 XIMAGE_FILTER_NEAREST = 1;
inline constexpr i32 XIMAGE_BLEND_NORMAL = 0;
inline constexpr i32 XIMAGE_BLEND_ADD = 1;
inline constexpr i32 XIMAGE_BLEND_MULTIPLY = 2;
inline constexpr i32 XIMAGE_BLEND_SCREEN = 3;

class XImageEffectC : public EffectBaseC {
 public:
  // Creates the three gizmos and their parameters.
  XImageEffectC();
  // Restore data: no gizmos until restore shares the source's.
  explicit XImageEffectC(RestorableC* origin);

  XImageEffectC* create() override;
  XImageEffectC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  // Chunks 0x1000 (effect record), 0x2000 "Transform", 0x3000 "Image", 0x4000 "Color".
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

  // The geometry of the last eval_state.
  const LayerGeometryC& get_geometry() const { return geometry_; }

 protected:
  ~XImageEffectC() override;

 private:
  struct FrameValuesC;

  template <typename T>
  T* param(ParamListGizmoC* gizmo, i32 id) const;
  FrameValuesC read_values(i32 time);
  void draw(const FrameValuesC& values, ImageImportableC* image, GraphicsDeviceC* device);

  SubObject<ParamListGizmoC> transform_{*this};
  SubObject<ParamListGizmoC> image_{*this};
  SubObject<ParamListGizmoC> color_{*this};
  LayerGeometryC geometry_;
  Matrix2C transform_matrix_;
};
