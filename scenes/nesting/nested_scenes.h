// What the nested scenes drawn for one owner (a player, the toolbox) share: the render
// buffers of its "Scene to Image" importers and the nesting counters of its frames.
// The owner keeps it until every scene object made for it is released.
#pragma once

#include "scenes/importers/scene_buffer_pool.h"
#include "scenes/nesting/nesting_guard.h"

class NestedScenesC {
 public:
  NestedScenesC() = default;
  NestedScenesC(const NestedScenesC&) = delete;
  NestedScenesC& operator=(const NestedScenesC&) = delete;

  SceneBufferPoolC& get_buffer_pool() { return buffer_pool_; }
  NestingStateC& get_nesting() { return nesting_; }

 private:
  SceneBufferPoolC buffer_pool_;
  NestingStateC nesting_;
};
