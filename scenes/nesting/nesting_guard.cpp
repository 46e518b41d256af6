/*
 * Counts nested evaluations in and out. The running total restarts when a guard is made at depth
 * 0, and a refused guard changes neither counter when it ends.
 */
#include "scenes/nesting/nesting_guard.h"

NestingGuardC::NestingGuardC(NestingStateC& state) : state_(state) {
  if (state_.depth_ == 0) {
    state_.started_below_outermost_ = 0;
  }
  if (state_.depth_ >= kMaxDepth || state_.started_below_outermost_ >= kMaxPerOutermost) {
    return;
  }
  ++state_.depth_;
  ++state_.started_below_outermost_;
  entered_ = true;
}

NestingGuardC::~NestingGuardC() {
  if (entered_) {
    --state_.depth_;
  }
}
