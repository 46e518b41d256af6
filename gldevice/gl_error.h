// Writes a pending OpenGL error to the debug log after a named step; nothing else
// happens on an error.
#pragma once

namespace korv {

void log_gl_error(const char* step);

}  // namespace korv
