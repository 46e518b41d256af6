// korv build's short form, the one people write (docs/authoring.md teaches it): classes
// by name, parameters by gizmo and name, times as ticks, "12.5s" or "32b", files
// imported through their importers' load_file (a scene file's textures found beside it
// or among the project's files), nested scenes and scenes drawn to images. What will
// not draw as written is said as a warning.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/korv/document_assembly.h"

namespace project_build {

// The document's bytes; throws ProjectErrorC at the first mistake.
std::vector<std::uint8_t> build_short_form(DocumentAssemblyC& assembly, const Json& project);

}  // namespace project_build
