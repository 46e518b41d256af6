#include "scenes/scene_classes.h"

#include "engine/registry/class_registry.h"
#include "scenes/effects/scene_effect_desc.h"
#include "scenes/importers/scene_importer_desc.h"
#include "scenes/importers/scene_to_image_importer_desc.h"

namespace {

SceneImporterDescC scene_importer_desc;
SceneToImageImporterDescC scene_to_image_importer_desc;
SceneEffectDescC scene_effect_desc;

}  // namespace

std::array<PluginClass::ClassDescC*, 3> scene_class_descs() {
  return {&scene_importer_desc, &scene_to_image_importer_desc, &scene_effect_desc};
}

void register_scene_classes(ClassRegistryC& registry) {
  for (PluginClass::ClassDescC* desc : scene_class_descs()) {
    registry.register_classdesc(desc);
  }
}
