/*
 * Queries the scene report, giving an empty list when importer, report or answer is missing.
 */
#include "tools/korv/scene_notes.h"

#include "tools/korv/scene_report_access.h"

std::vector<std::string> nodes_without_material(ClassRegistryC& registry, ImportableBaseC* importer) {
  std::vector<std::string> names;
  SceneReportC* report = importer != nullptr ? find_scene_report(registry) : nullptr;
  if (report == nullptr || !report->get_nodes_without_material(importer, names)) {
    // Drops names a failed query already added.
    names.clear();
  }
  return names;
}
