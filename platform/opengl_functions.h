// The OpenGL functions every drawing part calls, taken straight from the system's libGL:
// it exports every core and extension entry point and sends each call to the current
// context's driver, so no loader library has to travel with the player. Version and
// extension queries ask the current context.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string_view>

namespace korv {

// The current context's version as major * 10 + minor (21 for 2.1); 0 without a
// context or when the version text cannot be read.
inline int gl_version() {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (text == nullptr) {
    return 0;
  }
  // "OpenGL ES 3.2 Mesa ..." names the API before the number.
  while (*text != '\0' && (*text < '0' || *text > '9')) {
    ++text;
  }
  int major = 0;
  while (*text >= '0' && *text <= '9' && major < 100) {
    major = major * 10 + (*text++ - '0');
  }
  if (*text != '.' || text[1] < '0' || text[1] > '9') {
    return 0;
  }
  return major * 10 + (text[1] - '0');
}

// True when the current context offers the extension (the whole name, such as
// "GL_ARB_framebuffer_object").
inline bool gl_has_extension(const char* name) {
  const std::string_view wanted(name);
  if (wanted.empty()) {
    return false;
  }
  if (gl_version() >= 30) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const auto* extension =
          reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
      if (extension != nullptr && wanted == extension) {
        return true;
      }
    }
    return false;
  }
  const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (list == nullptr) {
    return false;
  }
  for (std::string_view rest(list); !rest.empty();) {
    const std::size_t end = rest.find(' ');
    if (rest.substr(0, end) == wanted) {
      return true;
    }
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace korv
