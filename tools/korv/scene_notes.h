// What korv build can tell of a 3D scene file it imported before anyone plays it: the
// nodes that the WZR Player's drawing modes will not draw. The importer is reached as
// the player effect reaches it, through its class identifier and its operations.
#pragma once

#include <string>
#include <vector>

class ImportableBaseC;

// The names of the scene's mesh nodes that have no material (every drawing mode of the
// WZR Player needs one), in the scene's order; empty for any other importer.
std::vector<std::string> nodes_without_material(ImportableBaseC* importer);
