#include "gldevice/gl_error.h"

#include "platform/opengl_functions.h"
// After the OpenGL header, so GLU finds gl.h already read.
#include <GL/glu.h>

#include "platform/debug_log.h"

namespace korv {

void log_gl_error(const char* step) {
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    const auto* text = reinterpret_cast<const char*>(gluErrorString(error));
    debug_logf("%s %s\n", step, text != nullptr ? text : "unknown error");
  }
}

}  // namespace korv
