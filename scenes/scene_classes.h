// The built-in scene classes as the player and the toolbox register them: the "Scene"
// importer, the "Scene to Image" importer and the "Scene Effect", in this order. Each
// owner of a class registry holds one SceneClassesC: its descriptors make objects that
// share the owner's NestedScenesC (buffer pool and nesting counters) and nothing with
// any other owner. It outlives the registry and every object made through it.
#pragma once

#include <array>

#include "animation/plugin/class_desc.h"
#include "scenes/effects/scene_effect_desc.h"
#include "scenes/importers/scene_importer_desc.h"
#include "scenes/importers/scene_to_image_importer_desc.h"
#include "scenes/nesting/nested_scenes.h"

class ClassRegistryC;

class SceneClassesC {
 public:
  SceneClassesC();
  SceneClassesC(const SceneClassesC&) = delete;
  SceneClassesC& operator=(const SceneClassesC&) = delete;

  // The three descriptors in registration order.
  std::array<PluginClass::ClassDescC*, 3> get_descs();
  void register_with(ClassRegistryC& registry);

  NestedScenesC& get_nested_scenes() { return nested_; }

 private:
  NestedScenesC nested_;
  SceneImporterDescC scene_importer_desc_;
  SceneToImageImporterDescC scene_to_image_importer_desc_;
  SceneEffectDescC scene_effect_desc_;
};
