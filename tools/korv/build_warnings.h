// What korv build goes on without, said as warnings on the assembly: a music file that
// is not beside the project, a file name used twice, a scene drawn through no camera,
// mesh nodes that no drawing mode draws, and values that are clamped or that no label
// of their parameter names. None of them stops the build.
#pragma once

#include <string>
#include <vector>

#include "tools/korv/document_assembly.h"

class EffectBaseC;
class ParameterBaseC;

namespace project_build {

// The music is looked for by its file name beside the document, in the project's folder.
void note_music(DocumentAssemblyC& assembly, const std::string& name);
// The first file of a name in the short form's list is the one a name refers to.
void note_duplicate_names(DocumentAssemblyC& assembly, const Json& files);
void note_nodes_without_material(DocumentAssemblyC& assembly, EffectBaseC* effect,
                                 const std::string& path);
void note_missing_camera(DocumentAssemblyC& assembly, EffectBaseC* effect, const std::string& path);
// given is what the text set at path; becomes says what happens to it ("becomes", "reads as").
void note_value(DocumentAssemblyC& assembly, ParameterBaseC* parameter, const std::vector<float>& given,
                const std::string& path, const char* becomes);

}  // namespace project_build
