/*
 * Bundles the built-in scene descriptors and registers them in a fixed order.
 */
#include "scenes/scene_classes.h"

#include "engine/registry/class_registry.h"

// nested_ is declared before the descriptors, so it exists when they take their reference and is
// destroyed after them.
SceneClassesC::SceneClassesC()
    : scene_to_image_importer_desc_(nested_), scene_effect_desc_(nested_) {}

std::array<PluginClass::ClassDescC*, 3> SceneClassesC::get_descs() {
  return {&scene_importer_desc_, &scene_to_image_importer_desc_, &scene_effect_desc_};
}

void SceneClassesC::register_with(ClassRegistryC& registry) {
  for (PluginClass::ClassDescC* desc : get_descs()) {
    registry.register_classdesc(desc);
  }
}
