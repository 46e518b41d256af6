/*
 * Fetches the report by calling a module's export.
 */
#include "tools/korv/scene_report_access.h"

#include "engine/registry/class_registry.h"

SceneReportC* find_scene_report(ClassRegistryC& registry) {
  // The cast is unchecked, so the export's signature must match.
  const auto entry = reinterpret_cast<PluginClass::GetSceneReportFn>(
      registry.find_class_module_export(kWzrImporterClassId, PluginClass::kGetSceneReport));
  return entry != nullptr ? entry() : nullptr;
}
