// The small GLSL program X-Image draws with: texture times tint, and the colour each
// blend mode needs for its blend function (Multiply and Screen need the colour
// weighted by alpha, which fixed-function texturing cannot give). One program per
// set of sharing contexts, made on first use and made again when the context that
// held it is gone.
#pragma once

#include <cstdint>

struct LayerShaderC {
  std::uint32_t program = 0;
  std::int32_t tint = -1;   // uniform vec4: tint colour, alpha = tint alpha x opacity
  std::int32_t blend = -1;  // uniform int: the blend mode
  std::int32_t image = -1;  // uniform sampler2D
};

// The program for the current context, or null when GLSL is not there (then the
// effect draws with fixed-function texturing).
const LayerShaderC* layer_shader();
