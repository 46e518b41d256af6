// Brings a plain 3ds Max ASCII export into the WZR form: the export keeps node
// transforms and mesh vertices in world space, the WZR form keeps vertices and normals
// in node space and each node's transform relative to its parent.
#pragma once

#include <string>

class WzrSceneC;

// False with error set to one line naming the node and what is wrong (a singular
// transform, a parent cycle); the scene may then be half converted.
bool bring_to_wzr_form(WzrSceneC& scene, std::string& error);
