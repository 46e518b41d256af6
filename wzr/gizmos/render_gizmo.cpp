/*
 * Turns a table of animated render settings into OpenGL state in two stages. evaluate() reads each
 * parameter at one time and stores it in cache_, already translated from label numbers to OpenGL
 * enums, masks or bytes; it makes no OpenGL calls. clear() and apply() then work from that cache
 * alone, so evaluate() has to run before them for the time being drawn, and they need a current
 * OpenGL context. "N/A" settings are left out of the calls, so the state set by earlier drawing
 * stays in force.
 */
#include "wzr/gizmos/render_gizmo.h"

#include <GL/gl.h>

#include <new>
#include <span>

#include "animation/params/color_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"

namespace {

// One entry of a choice list. The value is what the parameter stores and what evaluate()
// translates, so renumbering an entry changes the meaning of saved documents, while the text is
// only shown.
struct LabelC {
  i32 value;
  const char* text;
};

// Disabled and enabled are 0 and 1 as OpenGL switches expect; -1 turns into 255 when evaluate()
// narrows it to a byte.
const LabelC kSwitchLabels[] = {{-1, "N/A"}, {0, "Disabled"}, {1, "Enabled"}};
// For the buffer clears, which have no "N/A": clear() takes any value but 0 as on.
const LabelC kOnOffLabels[] = {{0, "Off"}, {1, "On"}};
const LabelC kMaskLabels[] = {{-1, "N/A"}, {0, "GL_TRUE"}, {1, "GL_FALSE"}};
const LabelC kCullingLabels[] = {{-1, "N/A"}, {0, "GL_FRONT"}, {1, "GL_BACK"}};
// The values are positions in kSrcBlendEnums, so a change to one list must be made in the other.
const LabelC kSrcBlendLabels[] = {{-1, "N/A"},
                                  {0, "GL_ZERO"},
                                  {1, "GL_ONE"},
                                  {2, "GL_DST_COLOR"},
                                  {3, "GL_ONE_MINUS_DST_COLOR"},
                                  {4, "GL_SRC_ALPHA_SATURATE"},
                                  {5, "GL_SRC_ALPHA"},
                                  {6, "GL_ONE_MINUS_SRC_ALPHA"},
                                  {7, "GL_DST_ALPHA"},
                                  {8, "GL_ONE_MINUS_DST_ALPHA"}};
// Not the same numbering as the source factors: 5 is GL_ONE_MINUS_SRC_ALPHA here but GL_SRC_ALPHA
// there. The values index kDstBlendEnums.
const LabelC kDstBlendLabels[] = {{-1, "N/A"},
                                  {0, "GL_ZERO"},
                                  {1, "GL_ONE"},
                                  {2, "GL_SRC_COLOR"},
                                  {3, "GL_ONE_MINUS_SRC_COLOR"},
                                  {4, "GL_SRC_ALPHA"},
                                  {5, "GL_ONE_MINUS_SRC_ALPHA"},
                                  {6, "GL_DST_ALPHA"},
                                  {7, "GL_ONE_MINUS_DST_ALPHA"}};
// Shared by the depth, stencil and alpha functions, as is kFunctionEnums, which these values
// index.
const LabelC kFunctionLabels[] = {{-1, "N/A"},      {0, "GL_NEVER"},  {1, "GL_LESS"},
                                  {2, "GL_EQUAL"},  {3, "GL_LEQUAL"}, {4, "GL_GREATER"},
                                  {5, "GL_NOTEQUAL"}, {6, "GL_GEQUAL"}, {7, "GL_ALWAYS"}};
const LabelC kStencilOpLabels[] = {{-1, "N/A"},     {0, "GL_ZERO"}, {1, "GL_KEEP"},
                                   {2, "GL_REPLACE"}, {3, "GL_INCR"}, {4, "GL_DECR"},
                                   {5, "GL_INVERT"}};
// The one enum list without a lookup table: the entries from 0 to 15 must keep OpenGL's own order,
// because logic_op_enum() computes the enum from the number.
const LabelC kLogicOpLabels[] = {
    {-1, "N/A"},       {0, "GL_CLEAR"},        {1, "GL_AND"},          {2, "GL_AND_REVERSE"},
    {3, "GL_COPY"},    {4, "GL_AND_INVERTED"}, {5, "GL_NOOP"},         {6, "GL_XOR"},
    {7, "GL_OR"},      {8, "GL_NOR"},          {9, "GL_EQUIV"},        {10, "GL_INVERT"},
    {11, "GL_OR_REVERSE"}, {12, "GL_COPY_INVERTED"}, {13, "GL_OR_INVERTED"}, {14, "GL_NAND"},
    {15, "GL_SET"}};

// The OpenGL enums the choice labels name, by value.
const GLenum kSrcBlendEnums[] = {GL_ZERO,      GL_ONE,          GL_DST_COLOR,
                                 GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE, GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
const GLenum kDstBlendEnums[] = {GL_ZERO,          GL_ONE,
                                 GL_SRC_COLOR,     GL_ONE_MINUS_SRC_COLOR,
                                 GL_SRC_ALPHA,     GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_ALPHA,     GL_ONE_MINUS_DST_ALPHA};
const GLenum kFunctionEnums[] = {GL_NEVER,    GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                 GL_GREATER,  GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// A table is needed because these enums are not consecutive; GL_ZERO is 0 while GL_KEEP is 0x1E00.
const GLenum kStencilOpEnums[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};

// A choice value as its OpenGL enum; "N/A" and values a stored document may carry
// beyond the labels give -1, which sets nothing.
std::int32_t to_enum(i32 value, std::span<const GLenum> enums) {
  // The marker is -1 and not 0 because GL_ZERO is 0 and a real choice. With kDstBlendEnums, 5
  // gives GL_ONE_MINUS_SRC_ALPHA, while 8 lies past its eight entries and gives -1.
  return value >= 0 && static_cast<std::size_t>(value) < enums.size()
             ? static_cast<std::int32_t>(enums[static_cast<std::size_t>(value)])
             : -1;
}

std::int32_t logic_op_enum(i32 value) {
  // The sixteen logic operations are consecutive from GL_CLEAR (0x1500), so 6 gives 0x1506, which
  // is GL_XOR.
  return value >= 0 && value <= 15 ? static_cast<std::int32_t>(GL_CLEAR) + value : -1;
}

// The masks' labels are inverted: 0 is "GL_TRUE".
std::int32_t to_mask(i32 value) {
  // "N/A" has to be kept apart first, or it would fall through to 0 below and switch writing off.
  if (value == -1) {
    return -1;
  }
  // Any value but 0 masks the channel, also one beyond the labels.
  return value == 0 ? 1 : 0;
}

// Keeps the low eight bits: -1 becomes 255 and 256 becomes 0.
std::uint8_t to_byte(i32 value) { return static_cast<std::uint8_t>(value); }

// Leaves the capability untouched for the "N/A" byte; any other nonzero value enables it, so a
// stored 2 acts like 1.
void set_switch(GLenum capability, std::uint8_t value) {
  if (value == RENDER_SWITCH_NA) {
    return;
  }
  if (value != 0) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

// The calls below fill the table, and evaluate() finds each parameter again by its position, so
// their order must be that of the parameter ids. A new parameter also needs a chunk id of its own
// and a place in the save order at the end. Chunks are written, and accepted on loading, with
// version 2.
RenderGizmoC::RenderGizmoC(EffectBaseC* parent, i32 id) : ParamTableGizmoC(parent, id, "Render", 2) {
  // The range has to span the labels: lists with "N/A" pass -1 as their minimum, the on/off lists
  // 0.
  auto choice = [&](const char* name, i32 value, i32 param_id, i32 min, i32 max,
                    std::span<const LabelC> labels, u32 chunk) {
    IntParamC* parameter =
        IntParamC::create_new(this, name, value, param_id, PARAM_STYLE_LABELS, true, min, max, 1);
    for (const LabelC& label : labels) {
      parameter->add_label(label.value, label.text);
    }
    add(parameter, chunk);
  };
  auto integer = [&](const char* name, i32 value, i32 param_id, i32 style, i32 min, i32 max,
                     u32 chunk) {
    add(IntParamC::create_new(this, name, value, param_id, style, true, min, max, 1), chunk);
  };
  auto number = [&](const char* name, float value, i32 param_id, float min, float max, u32 chunk) {
    add(FloatParamC::create_new(this, name, value, param_id, PARAM_STYLE_NUMERIC, true, min, max,
                                0.01f),
        chunk);
  };
  auto colour = [&](const char* name, const ColorC& value, i32 param_id, u32 chunk) {
    add(ColorParamC::create_new(this, name, value, param_id, PARAM_STYLE_COLOR, true), chunk);
  };

  // The same ambient colour that OpenGL starts with, so an unedited gizmo keeps the standard scene
  // ambient.
  colour("Ambient Color", ColorC(0.2f, 0.2f, 0.2f, 1.0f), AMBIENT_COLOR, 0x3000);
  choice("Lighting", 1, LIGHTING, -1, 1, kSwitchLabels, 0x5000);
  choice("Flat Model", 0, FLAT_MODEL, -1, 1, kSwitchLabels, 0x7000);
  choice("Blending", 0, BLENDING, -1, 1, kSwitchLabels, 0x9000);
  // Both defaults are 5 but name different factors: GL_SRC_ALPHA here and GL_ONE_MINUS_SRC_ALPHA
  // below, the usual transparency. They are set in OpenGL even while "Blending" is off, and take
  // effect once it is on.
  choice("Src Blend Factor", 5, SRC_BLEND_FACTOR, -1, 8, kSrcBlendLabels, 0x9001);
  choice("Dst Blend Factor", 5, DST_BLEND_FACTOR, -1, 7, kDstBlendLabels, 0x9002);
  choice("Clear Color Buffer", 0, CLEAR_COLOR_BUFFER, 0, 1, kOnOffLabels, 0x9024);
  colour("Color Value", ColorC(0.0f, 0.0f, 0.0f, 1.0f), COLOR_VALUE, 0x9025);
  // 0 is "GL_TRUE" for the masks, so all four channels are written by default.
  choice("Red Color Mask", 0, RED_COLOR_MASK, -1, 1, kMaskLabels, 0x9026);
  choice("Green Color Mask", 0, GREEN_COLOR_MASK, -1, 1, kMaskLabels, 0x9027);
  choice("Blue Color Mask", 0, BLUE_COLOR_MASK, -1, 1, kMaskLabels, 0x9028);
  choice("Alpha Color Mask", 0, ALPHA_COLOR_MASK, -1, 1, kMaskLabels, 0x9029);
  choice("Clear Depth Buffer", 1, CLEAR_DEPTH_BUFFER, 0, 1, kOnOffLabels, 0x9030);
  number("Depth Value", 1.0f, DEPTH_VALUE, 0.0f, 1.0f, 0x9031);
  choice("Depth Mask", 0, DEPTH_MASK, -1, 1, kMaskLabels, 0x9032);
  choice("Depth Test", 1, DEPTH_TEST, -1, 1, kSwitchLabels, 0x9006);
  // 3 is GL_LEQUAL: a fragment at the same depth as the stored one still passes.
  choice("Depth Function", 3, DEPTH_FUNCTION, -1, 7, kFunctionLabels, 0x9007);
  choice("Clear Stencil Buffer", 0, CLEAR_STENCIL_BUFFER, 0, 1, kOnOffLabels, 0x9033);
  integer("Stencil Value", 0, STENCIL_VALUE, PARAM_STYLE_LABELS, 0, 0, 0x9034);
  choice("Stencil Test", 0, STENCIL_TEST, -1, 1, kSwitchLabels, 0x9009);
  choice("Stencil Function", 7, STENCIL_FUNCTION, -1, 7, kFunctionLabels, 0x9010);
  integer("Stencil Ref", 0, STENCIL_REF, PARAM_STYLE_NUMERIC, 0, 0, 0x9011);
  // -1 has all bits set; evaluate() casts it to 0xFFFFFFFF, so the comparison uses the whole
  // stencil value.
  integer("Stencil Mask", -1, STENCIL_MASK, PARAM_STYLE_NUMERIC, 0, 0, 0x9012);
  // With the three operations at "N/A", apply() leaves glStencilOp alone until all three are
  // chosen.
  choice("Stencil sfail", -1, STENCIL_SFAIL, -1, 5, kStencilOpLabels, 0x9013);
  choice("Stencil dpfail", -1, STENCIL_DPFAIL, -1, 5, kStencilOpLabels, 0x9014);
  choice("Stencil dppass", -1, STENCIL_DPPASS, -1, 5, kStencilOpLabels, 0x9015);
  choice("Alpha Test", -1, ALPHA_TEST, -1, 1, kSwitchLabels, 0x9003);
  choice("Alpha Function", -1, ALPHA_FUNCTION, -1, 7, kFunctionLabels, 0x9004);
  number("Alpha Coef", 0.0f, ALPHA_COEF, 0.0f, 1.0f, 0x9005);
  choice("LogicOp", 0, LOGIC_OP, -1, 1, kSwitchLabels, 0x9016);
  choice("LogicOpMode", -1, LOGIC_OP_MODE, -1, 15, kLogicOpLabels, 0x9017);
  choice("Scissor Test", -1, SCISSOR_TEST, -1, 1, kSwitchLabels, 0x9008);
  choice("Polygon Smooth", -1, POLYGON_SMOOTH, -1, 1, kSwitchLabels, 0x8000);
  choice("Polygon Offset Fill", -1, POLYGON_OFFSET_FILL, -1, 1, kSwitchLabels, 0x9020);
  choice("Polygon Offset Line", -1, POLYGON_OFFSET_LINE, -1, 1, kSwitchLabels, 0x9035);
  choice("Polygon Offset Point", -1, POLYGON_OFFSET_POINT, -1, 1, kSwitchLabels, 0x9036);
  number("Polygon Offset Factor", 1.0f, POLYGON_OFFSET_FACTOR, 0.0f, 0.0f, 0x9021);
  number("Polygon Offset Units", 1.0f, POLYGON_OFFSET_UNITS, 0.0f, 0.0f, 0x9022);
  choice("Line Smooth", -1, LINE_SMOOTH, -1, 1, kSwitchLabels, 0x9037);
  number("Line Width", 1.0f, LINE_WIDTH, 0.0f, 0.0f, 0x9019);
  choice("Line Stipple", -1, LINE_STIPPLE, -1, 1, kSwitchLabels, 0x9039);
  integer("LS Factor", 1, LS_FACTOR, PARAM_STYLE_NUMERIC, 1, 255, 0x9041);
  // Cut to 16 bits in evaluate(), -1 is 0xFFFF: each bit is set and the line is drawn unbroken.
  integer("LS Pattern", -1, LS_PATTERN, PARAM_STYLE_NUMERIC, 0, 65535, 0x9042);
  choice("Point Smooth", -1, POINT_SMOOTH, -1, 1, kSwitchLabels, 0x9038);
  number("Point Size", 1.0f, POINT_SIZE, 0.0f, 0.0f, 0x9040);
  choice("CullFace", 0, CULL_FACE, -1, 1, kSwitchLabels, 0x9018);
  choice("Culling", -1, CULLING, -1, 1, kCullingLabels, 0x9043);
  choice("Normalize", 1, NORMALIZE, -1, 1, kSwitchLabels, 0x9023);

  // Chunk id order, except that "Culling" follows "CullFace".
  set_save_order({0x3000, 0x5000, 0x7000, 0x8000, 0x9000, 0x9001, 0x9002, 0x9003, 0x9004,
                  0x9005, 0x9006, 0x9007, 0x9008, 0x9009, 0x9010, 0x9011, 0x9012, 0x9013,
                  0x9014, 0x9015, 0x9016, 0x9017, 0x9018, 0x9043, 0x9019, 0x9020, 0x9021,
                  0x9022, 0x9023, 0x9024, 0x9025, 0x9026, 0x9027, 0x9028, 0x9029, 0x9030,
                  0x9031, 0x9032, 0x9033, 0x9034, 0x9035, 0x9036, 0x9037, 0x9038, 0x9039,
                  0x9040, 0x9041, 0x9042});
}

// Gives null when the object cannot be allocated.
RenderGizmoC* RenderGizmoC::create() { return new (std::nothrow) RenderGizmoC(nullptr, 0); }
RenderGizmoC* RenderGizmoC::create(RestorableC* origin) {
  // Leaves both the table and the save order empty; restore() takes them from the source.
  return new (std::nothrow) RenderGizmoC(origin);
}

// Refreshes the whole cache on each call, also settings whose switch is off, because apply() sends
// factors and functions without looking at the switch.
void RenderGizmoC::evaluate(i32 time) {
  // The three readers start from a fixed type and cast the parameter to it unchecked, so each id
  // must be read with the reader that matches how the constructor made it.
  auto int_at = [&](i32 id) {
    i32 value = 0;
    param<IntParamC>(id)->get_val(time, &value);
    return value;
  };
  auto float_at = [&](i32 id) {
    float value = 0.0f;
    param<FloatParamC>(id)->get_val(time, value);
    return value;
  };
  auto colour_at = [&](i32 id) {
    ColorC value;
    param<ColorParamC>(id)->get_val(time, value);
    return value;
  };
  CacheC& c = cache_;
  c.ambient_color = colour_at(AMBIENT_COLOR);
  // Switches are kept as bytes for set_switch(); choices that name an OpenGL enum go through
  // to_enum() instead.
  c.lighting = to_byte(int_at(LIGHTING));
  c.flat_model = to_byte(int_at(FLAT_MODEL));
  c.blending = to_byte(int_at(BLENDING));
  c.src_blend = to_enum(int_at(SRC_BLEND_FACTOR), kSrcBlendEnums);
  c.dst_blend = to_enum(int_at(DST_BLEND_FACTOR), kDstBlendEnums);
  c.clear_color = to_byte(int_at(CLEAR_COLOR_BUFFER));
  c.color_value = colour_at(COLOR_VALUE);
  // Stored in the order red, green, blue, alpha, which is the argument order of glColorMask.
  c.color_mask[0] = to_mask(int_at(RED_COLOR_MASK));
  c.color_mask[1] = to_mask(int_at(GREEN_COLOR_MASK));
  c.color_mask[2] = to_mask(int_at(BLUE_COLOR_MASK));
  c.color_mask[3] = to_mask(int_at(ALPHA_COLOR_MASK));
  c.clear_depth = to_byte(int_at(CLEAR_DEPTH_BUFFER));
  c.depth_value = float_at(DEPTH_VALUE);
  c.depth_mask = to_mask(int_at(DEPTH_MASK));
  c.depth_test = to_byte(int_at(DEPTH_TEST));
  c.depth_function = to_enum(int_at(DEPTH_FUNCTION), kFunctionEnums);
  c.clear_stencil = to_byte(int_at(CLEAR_STENCIL_BUFFER));
  // The stencil values are plain numbers, not choices, so they go in untranslated and -1 has no
  // special meaning for them.
  c.stencil_value = int_at(STENCIL_VALUE);
  c.stencil_test = to_byte(int_at(STENCIL_TEST));
  c.stencil_function = to_enum(int_at(STENCIL_FUNCTION), kFunctionEnums);
  c.stencil_ref = int_at(STENCIL_REF);
  c.stencil_mask = static_cast<std::uint32_t>(int_at(STENCIL_MASK));
  // The order of glStencilOp: stencil test fails, depth test fails, both pass.
  c.stencil_op[0] = to_enum(int_at(STENCIL_SFAIL), kStencilOpEnums);
  c.stencil_op[1] = to_enum(int_at(STENCIL_DPFAIL), kStencilOpEnums);
  c.stencil_op[2] = to_enum(int_at(STENCIL_DPPASS), kStencilOpEnums);
  c.alpha_test = to_byte(int_at(ALPHA_TEST));
  c.alpha_function = to_enum(int_at(ALPHA_FUNCTION), kFunctionEnums);
  c.alpha_coef = float_at(ALPHA_COEF);
  c.logic_op = to_byte(int_at(LOGIC_OP));
  c.logic_op_mode = logic_op_enum(int_at(LOGIC_OP_MODE));
  c.scissor_test = to_byte(int_at(SCISSOR_TEST));
  c.polygon_smooth = to_byte(int_at(POLYGON_SMOOTH));
  c.polygon_offset_fill = to_byte(int_at(POLYGON_OFFSET_FILL));
  c.polygon_offset_line = to_byte(int_at(POLYGON_OFFSET_LINE));
  c.polygon_offset_point = to_byte(int_at(POLYGON_OFFSET_POINT));
  c.polygon_offset_factor = float_at(POLYGON_OFFSET_FACTOR);
  c.polygon_offset_units = float_at(POLYGON_OFFSET_UNITS);
  c.line_smooth = to_byte(int_at(LINE_SMOOTH));
  c.line_width = float_at(LINE_WIDTH);
  c.line_stipple = to_byte(int_at(LINE_STIPPLE));
  c.ls_factor = int_at(LS_FACTOR);
  // Keeps the low 16 bits, the width of an OpenGL stipple pattern: -1 becomes 0xFFFF and 65536
  // becomes 0.
  c.ls_pattern = static_cast<std::uint16_t>(int_at(LS_PATTERN));
  c.point_smooth = to_byte(int_at(POINT_SMOOTH));
  c.point_size = float_at(POINT_SIZE);
  c.cull_face = to_byte(int_at(CULL_FACE));
  // Kept as the label number and not as an enum, since apply() picks the opposite face from it;
  // "N/A" becomes 255.
  c.culling = to_byte(int_at(CULLING));
  c.normalize = to_byte(int_at(NORMALIZE));
}

// Gathers the wanted buffers into one glClear. OpenGL limits a clear by the write masks and the
// scissor test in force, so state left by an earlier apply() affects what is cleared.
void RenderGizmoC::clear() {
  GLbitfield bits = 0;
  // The clear value is set only for a buffer that is cleared, so the others keep their current
  // clear value.
  if (cache_.clear_color != 0) {
    glClearColor(cache_.color_value.r, cache_.color_value.g, cache_.color_value.b,
                 cache_.color_value.a);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (cache_.clear_depth != 0) {
    glClearDepth(cache_.depth_value);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (cache_.clear_stencil != 0) {
    glClearStencil(cache_.stencil_value);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  // With no buffer chosen, bits is 0 and the call clears nothing.
  glClear(bits);
}

// Sends the cached settings to OpenGL and saves nothing of the earlier state, so a caller that
// needs it back has to restore it. Settings without an "N/A" entry, such as line width, point size
// and ambient colour, are sent on each call.
void RenderGizmoC::apply() {
  const CacheC& c = cache_;
  // One OpenGL call sets all four channels, so a single "N/A" channel leaves the whole colour mask
  // as it is.
  if (c.color_mask[0] != -1 && c.color_mask[1] != -1 && c.color_mask[2] != -1 &&
      c.color_mask[3] != -1) {
    glColorMask(static_cast<GLboolean>(c.color_mask[0]), static_cast<GLboolean>(c.color_mask[1]),
                static_cast<GLboolean>(c.color_mask[2]), static_cast<GLboolean>(c.color_mask[3]));
  }
  set_switch(GL_SCISSOR_TEST, c.scissor_test);
  // Tested against 1 and 0 explicitly, because "N/A" arrives as 255 and must choose neither
  // shading.
  if (c.flat_model == 1) {
    glShadeModel(GL_FLAT);
  } else if (c.flat_model == 0) {
    glShadeModel(GL_SMOOTH);
  }
  set_switch(GL_BLEND, c.blending);
  // glBlendFunc takes both factors at once, so choosing only one of them changes nothing.
  if (c.src_blend != -1 && c.dst_blend != -1) {
    glBlendFunc(static_cast<GLenum>(c.src_blend), static_cast<GLenum>(c.dst_blend));
  }
  set_switch(GL_ALPHA_TEST, c.alpha_test);
  // The reference value travels with the function: while the function is "N/A", changes to "Alpha
  // Coef" have no effect.
  if (c.alpha_function != -1) {
    glAlphaFunc(static_cast<GLenum>(c.alpha_function), c.alpha_coef);
  }
  set_switch(GL_DEPTH_TEST, c.depth_test);
  if (c.depth_function != -1) {
    glDepthFunc(static_cast<GLenum>(c.depth_function));
  }
  if (c.depth_mask != -1) {
    glDepthMask(static_cast<GLboolean>(c.depth_mask));
  }
  set_switch(GL_STENCIL_TEST, c.stencil_test);
  // Here too the reference and the mask reach OpenGL only together with a chosen function.
  if (c.stencil_function != -1) {
    glStencilFunc(static_cast<GLenum>(c.stencil_function), c.stencil_ref, c.stencil_mask);
  }
  // All three operations belong to one call; one left at "N/A" holds back the other two.
  if (c.stencil_op[0] != -1 && c.stencil_op[1] != -1 && c.stencil_op[2] != -1) {
    glStencilOp(static_cast<GLenum>(c.stencil_op[0]), static_cast<GLenum>(c.stencil_op[1]),
                static_cast<GLenum>(c.stencil_op[2]));
  }
  // The logic operation for RGBA colours; while it is enabled OpenGL does not blend, whatever
  // "Blending" says.
  set_switch(GL_COLOR_LOGIC_OP, c.logic_op);
  if (c.logic_op_mode != -1) {
    glLogicOp(static_cast<GLenum>(c.logic_op_mode));
  }
  // The labels name the face that stays: "GL_FRONT" (0) culls back faces.
  if (c.culling == 0) {
    glCullFace(GL_BACK);
  } else if (c.culling == 1) {
    glCullFace(GL_FRONT);
  }
  // Separate from the choice of face: with "CullFace" on and "Culling" at "N/A", the face chosen
  // earlier is culled.
  set_switch(GL_CULL_FACE, c.cull_face);
  set_switch(GL_POLYGON_SMOOTH, c.polygon_smooth);
  set_switch(GL_POLYGON_OFFSET_FILL, c.polygon_offset_fill);
  set_switch(GL_POLYGON_OFFSET_LINE, c.polygon_offset_line);
  set_switch(GL_POLYGON_OFFSET_POINT, c.polygon_offset_point);
  // Sent even if the three offset switches are off or "N/A"; it then matters only where offsetting
  // is already enabled.
  glPolygonOffset(c.polygon_offset_factor, c.polygon_offset_units);
  set_switch(GL_LINE_SMOOTH, c.line_smooth);
  glLineWidth(c.line_width);
  set_switch(GL_POINT_SMOOTH, c.point_smooth);
  glPointSize(c.point_size);
  set_switch(GL_LINE_STIPPLE, c.line_stipple);
  // Each pattern bit covers ls_factor pixels: with factor 2 and pattern 0x00FF, 16 pixels are
  // drawn and the next 16 left out.
  glLineStipple(c.ls_factor, c.ls_pattern);
  // Has OpenGL bring normals back to unit length after the model transform, which lighting needs
  // when a model is scaled.
  set_switch(GL_NORMALIZE, c.normalize);
  // OpenGL reads four consecutive floats; filling an array from the members avoids relying on the
  // memory layout of ColorC.
  const GLfloat ambient[4] = {c.ambient_color.r, c.ambient_color.g, c.ambient_color.b,
                              c.ambient_color.a};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  set_switch(GL_LIGHTING, c.lighting);
}
