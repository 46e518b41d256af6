/*
 * Builds and hands out one shader program, with its uniform locations, for drawing a tinted image.
 * The vertex stage uses the fixed-function matrices and texture coordinate 0, so callers set those
 * as usual. As alpha falls, multiply fades towards white and screen towards black: a multiply
 * colour of 0.2 at alpha 0.5 gives 0.6. Normal and add share one branch, so the difference between
 * them must come from the caller's blend state.
 */
#include "modules/img/layer_shader.h"

#include "platform/opengl_functions.h"

#include "platform/debug_log.h"

namespace {

constexpr const char* kVertexSource = R"(#version 120
varying vec2 uv;
void main() {
  uv = gl_MultiTexCoord0.xy;
  gl_Position = ftransform();
}
)";

// blend: 0 normal, 1 add, 2 multiply, 3 screen (the effect's Blend values).
constexpr const char* kFragmentSource = R"(#version 120
uniform sampler2D image;
uniform vec4 tint;
uniform int blend;
varying vec2 uv;
void main() {
  vec4 texel = texture2D(image, uv);
  vec3 colour = texel.rgb * tint.rgb;
  float alpha = texel.a * tint.a;
  if (blend == 2) {
    gl_FragColor = vec4(mix(vec3(1.0), colour, alpha), 1.0);
  } else if (blend == 3) {
    gl_FragColor = vec4(colour * alpha, 1.0);
  } else {
    gl_FragColor = vec4(colour, alpha);
  }
}
)";

GLuint compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    korv::debug_logf("X-Image: shader does not compile: %s\n", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

bool make(LayerShaderC& shader) {
  const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexSource);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentSource);
  if (vertex == 0 || fragment == 0) {
    // One stage may have compiled; glDeleteShader ignores 0, so both can be passed.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return false;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go away with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteProgram(program);
    return false;
  }
  shader.program = program;
  shader.tint = glGetUniformLocation(program, "tint");
  shader.blend = glGetUniformLocation(program, "blend");
  shader.image = glGetUniformLocation(program, "image");
  return true;
}

}  // namespace

// Needs a current OpenGL context. After one failed build it returns null from then on. The pointer
// refers to a shared record that a later call may rewrite.
const LayerShaderC* layer_shader() {
  static LayerShaderC shader;
  static bool unavailable = false;
  if (unavailable) {
    return nullptr;
  }
  // The context may have been replaced since the build; if it does not know the name as a program,
  // the program is built again.
  if (shader.program != 0 && glIsProgram(shader.program) == GL_TRUE) {
    return &shader;
  }
  shader = LayerShaderC();
  if (korv::gl_version() < 20 || !make(shader)) {
    // A program that failed to build fails again: never try it once a frame.
    unavailable = true;
    return nullptr;
  }
  return &shader;
}
