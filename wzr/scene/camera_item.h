// The node that stands for a camera in an imported scene's tree, so that cameras can
// be children and parents of other nodes; it names its camera by list index.
#pragma once

#include <cstdint>

#include "wzr/scene/scene_object.h"

class CameraItemC : public SceneObjectC {
 public:
  std::int32_t get_type() const override { return SCENE_TYPE_CAMERA_ITEM; }
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  void set_camera_index(std::int32_t index) { camera_index_ = index; }
  std::int32_t get_camera_index() const { return camera_index_; }

 private:
  std::int32_t camera_index_ = 0;
};
