// What korv build can tell of a 3D scene file it imported before anyone plays it: the
// nodes that the WZR Player's drawing modes will not draw. The scene module answers
// through its scene report (tools/korv/scene_report_access.h).
#pragma once

#include <string>
#include <vector>

class ClassRegistryC;
class ImportableBaseC;

// The names of the scene's mesh nodes that have no material (every drawing mode of the
// WZR Player needs one), in the scene's order; empty for any other importer.
std::vector<std::string> nodes_without_material(ClassRegistryC& registry, ImportableBaseC* importer);
