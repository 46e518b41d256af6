/*
 * Writes diagnostic lines to stderr when debug_log_enabled allows it; both log functions ask it
 * first, so a disabled log formats nothing.
 */
#include "platform/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korv {

bool debug_log_enabled() {
  // Read once, at the first call; later changes to the variable have no effect.
  static const bool enabled = [] {
    const char* value = std::getenv("KORV_DEBUG");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

void debug_log(const char* text) {
  if (debug_log_enabled() && text != nullptr) {
    std::fputs(text, stderr);
  }
}

void debug_logf(const char* format, ...) {
  if (!debug_log_enabled()) {
    return;
  }
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, stderr);
}

}  // namespace korv
