// The debug log: the player's diagnostic lines. Silent unless KORV_DEBUG=1, then
// written to stderr. Every folder may call it; it needs nothing else of ours.
#pragma once

namespace korv {

bool debug_log_enabled();
// Writes text as it stands (callers end their lines with '\n').
void debug_log(const char* text);
// printf-style; the formatted line is cut to 255 characters like every log line.
void debug_logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace korv
