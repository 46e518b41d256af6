// "Render" of the WZR Player effect: the fixed-function OpenGL state set before the
// scene is drawn (lighting and global ambient, shading, blending, alpha, depth and
// stencil tests, colour mask, logic operation, culling, polygon, line and point
// settings) and the buffers to clear. Almost every switch has "N/A", which leaves that
// state as earlier drawing left it. Once per frame the effect calls evaluate, then
// clear and apply after its projection is set.
#pragma once

#include <cstdint>

#include "animation/math/color.h"
#include "wzr/gizmos/param_table_gizmo.h"

// A cached switch: 0 off, non-zero on, 255 "N/A".
inline constexpr std::uint8_t RENDER_SWITCH_NA = 255;

class RenderGizmoC : public ParamTableGizmoC {
 public:
  enum : i32 {
    AMBIENT_COLOR,
    LIGHTING,
    FLAT_MODEL,
    BLENDING,
    SRC_BLEND_FACTOR,
    DST_BLEND_FACTOR,
    CLEAR_COLOR_BUFFER,
    COLOR_VALUE,
    RED_COLOR_MASK,
    GREEN_COLOR_MASK,
    BLUE_COLOR_MASK,
    ALPHA_COLOR_MASK,
    CLEAR_DEPTH_BUFFER,
    DEPTH_VALUE,
    DEPTH_MASK,
    DEPTH_TEST,
    DEPTH_FUNCTION,
    CLEAR_STENCIL_BUFFER,
    STENCIL_VALUE,
    STENCIL_TEST,
    STENCIL_FUNCTION,
    STENCIL_REF,
    STENCIL_MASK,
    STENCIL_SFAIL,
    STENCIL_DPFAIL,
    STENCIL_DPPASS,
    ALPHA_TEST,
    ALPHA_FUNCTION,
    ALPHA_COEF,
    LOGIC_OP,
    LOGIC_OP_MODE,
    SCISSOR_TEST,
    POLYGON_SMOOTH,
    POLYGON_OFFSET_FILL,
    POLYGON_OFFSET_LINE,
    POLYGON_OFFSET_POINT,
    POLYGON_OFFSET_FACTOR,
    POLYGON_OFFSET_UNITS,
    LINE_SMOOTH,
    LINE_WIDTH,
    LINE_STIPPLE,
    LS_FACTOR,
    LS_PATTERN,
    POINT_SMOOTH,
    POINT_SIZE,
    CULL_FACE,
    CULLING,
    NORMALIZE,
    PARAMETER_COUNT
  };

  // Every value in the converted form it is used in: switches as bytes, choices as
  // OpenGL enums (-1 for "N/A"), colour masks as 1 (true), 0 (false) or -1.
  struct CacheC {
    ColorC ambient_color{0.2f, 0.2f, 0.2f, 1.0f};
    std::uint8_t lighting = 1;
    std::uint8_t flat_model = 0;
    std::uint8_t blending = 0;
    std::int32_t src_blend = -1;
    std::int32_t dst_blend = -1;
    std::uint8_t clear_color = 0;
    ColorC color_value{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t color_mask[4] = {1, 1, 1, 1};
    std::uint8_t clear_depth = 1;
    float depth_value = 1.0f;
    std::int32_t depth_mask = 1;
    std::uint8_t depth_test = 1;
    std::int32_t depth_function = -1;
    std::uint8_t clear_stencil = 0;
    std::int32_t stencil_value = 0;
    std::uint8_t stencil_test = 0;
    std::int32_t stencil_function = -1;
    std::int32_t stencil_ref = 0;
    std::uint32_t stencil_mask = 0xFFFFFFFFu;
    std::int32_t stencil_op[3] = {-1, -1, -1};
    std::uint8_t alpha_test = RENDER_SWITCH_NA;
    std::int32_t alpha_function = -1;
    float alpha_coef = 0.0f;
    std::uint8_t logic_op = 0;
    std::int32_t logic_op_mode = -1;
    std::uint8_t scissor_test = RENDER_SWITCH_NA;
    std::uint8_t polygon_smooth = RENDER_SWITCH_NA;
    std::uint8_t polygon_offset_fill = RENDER_SWITCH_NA;
    std::uint8_t polygon_offset_line = RENDER_SWITCH_NA;
    std::uint8_t polygon_offset_point = RENDER_SWITCH_NA;
    float polygon_offset_factor = 1.0f;
    float polygon_offset_units = 1.0f;
    std::uint8_t line_smooth = RENDER_SWITCH_NA;
    float line_width = 1.0f;
    std::uint8_t line_stipple = RENDER_SWITCH_NA;
    std::int32_t ls_factor = 1;
    std::uint16_t ls_pattern = 0;
    std::uint8_t point_smooth = RENDER_SWITCH_NA;
    float point_size = 1.0f;
    std::uint8_t cull_face = 0;
    std::uint8_t culling = RENDER_SWITCH_NA;
    std::uint8_t normalize = 1;
  };

  RenderGizmoC(EffectBaseC* parent, i32 id);
  explicit RenderGizmoC(RestorableC* origin) : ParamTableGizmoC(origin, 2) {}

  RenderGizmoC* create() override;
  RenderGizmoC* create(RestorableC* origin) override;

  // 29: reads every parameter at time into the cache.
  virtual void evaluate(i32 time);
  // 30: clears the buffers the cache asks for (glClear is called also with no bits).
  virtual void clear();
  // 31: sets the OpenGL state from the cache.
  virtual void apply();

  const CacheC& get_cache() const { return cache_; }

 protected:
  ~RenderGizmoC() override = default;

 private:
  CacheC cache_;
};
