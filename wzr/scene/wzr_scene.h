// Everything one scene file holds once read: materials, meshes (index 0 the empty
// mesh), the node tree, cameras, lights and the timing of the frame range. The reader
// fills one; the importer takes it over, and restore data of the importer shares it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wzr/scene/camera.h"
#include "wzr/scene/light.h"
#include "wzr/scene/material.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/scene_object.h"

class WzrSceneC {
 public:
  WzrSceneC() { meshes.push_back(std::make_unique<MeshC>()); }
  WzrSceneC(const WzrSceneC&) = delete;
  WzrSceneC& operator=(const WzrSceneC&) = delete;

  std::vector<std::unique_ptr<MaterialC>> materials;
  std::vector<std::unique_ptr<MeshC>> meshes;
  SceneObjectList roots;
  std::vector<std::unique_ptr<CameraC>> cameras;
  std::vector<std::unique_ptr<LightC>> lights;
  // A file without a "*SCENE" block keeps these: 30 frames per second of 160 ticks,
  // the scene file format's own defaults, and an empty frame range.
  std::int32_t frame_speed = 30;
  std::int32_t ticks_per_frame = 160;
  std::int32_t first_frame = 0;
  std::int32_t last_frame = 0;
};
