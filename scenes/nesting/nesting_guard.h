// How deep nested scenes may go. The "Scene Effect" and the "Scene to Image" importer
// evaluate another scene inside the current frame; a scene that shows itself (directly
// or through a chain of such classes) would do so without end. Each nested evaluation
// holds a NestingGuardC on the counters of whoever draws the frame while it runs, and
// draws nothing when the guard is refused.
#pragma once

#include <cstdint>

// The nested evaluations of one owner's frames (a player's, the toolbox's). Frames are
// drawn on the main thread only.
class NestingStateC {
 public:
  NestingStateC() = default;
  NestingStateC(const NestingStateC&) = delete;
  NestingStateC& operator=(const NestingStateC&) = delete;

  // Nested evaluations open now (0 while the outer document is drawn).
  std::int32_t get_depth() const { return depth_; }

 private:
  friend class NestingGuardC;

  std::int32_t depth_ = 0;
  std::int32_t started_below_outermost_ = 0;
};

class NestingGuardC {
 public:
  // Nested evaluations that may be open at once.
  static constexpr std::int32_t kMaxDepth = 16;
  // Nested evaluations started below one outermost nested evaluation. A scene that
  // shows itself several times would otherwise start (effects per scene)^16 of them.
  static constexpr std::int32_t kMaxPerOutermost = 4096;

  explicit NestingGuardC(NestingStateC& state);
  NestingGuardC(const NestingGuardC&) = delete;
  NestingGuardC& operator=(const NestingGuardC&) = delete;
  ~NestingGuardC();

  // False when the limits refused this evaluation; the caller then draws nothing.
  bool entered() const { return entered_; }

 private:
  NestingStateC& state_;
  bool entered_ = false;
};
