#include "scenes/nesting/nesting_guard.h"

namespace {

// Frames are drawn on the main thread only.
std::int32_t depth = 0;
std::int32_t started_below_outermost = 0;

}  // namespace

NestingGuardC::NestingGuardC() {
  if (depth == 0) {
    started_below_outermost = 0;
  }
  if (depth >= kMaxDepth || started_below_outermost >= kMaxPerOutermost) {
    return;
  }
  ++depth;
  ++started_below_outermost;
  entered_ = true;
}

NestingGuardC::~NestingGuardC() {
  if (entered_) {
    --depth;
  }
}

std::int32_t NestingGuardC::get_depth() { return depth; }
