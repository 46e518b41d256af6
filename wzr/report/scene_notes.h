// What korv build can tell of a 3D scene before anyone plays it: the nodes that the WZR
// Player's drawing modes will not draw. The toolbox asks for it through the module's
// scene report (animation/plugin/scene_report.h).
#pragma once

#include <string>
#include <vector>

class WzrImporterC;

// The names of the scene's mesh nodes that have no material (every drawing mode of the
// WZR Player needs one), in the scene's order.
std::vector<std::string> nodes_without_material(WzrImporterC& scene);
