// korv build's compiler: a project text (JSON) becomes a document's bytes. Two forms:
// exactly what `korv dump --json` prints (objects restored from their stored bytes, then
// the parameters, keys, names and segments of the text applied), or the short form for
// people (classes by name, parameters by gizmo and name, times as ticks, "12.5s" or
// "32b", files imported through the importers' load_file). docs/authoring.md teaches
// the short form. dump_form.h and short_form.h build one form each on what
// document_assembly.h shares; project_text.h reads the text's values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ClassRegistryC;

struct ProjectBuildC {
  std::vector<std::uint8_t> bytes;  // the document, when error is empty
  // "<file>: <JSON path>: <what was expected>" on failure.
  std::string error;
  // Things the build went on without ("<scene file>: texture T not found; ...") and
  // what will draw nothing or not as written ("$.<JSON path>: ..."), in the order found.
  std::vector<std::string> warnings;
  // What the scene converter filled in for plain scene exports, one line per scene and
  // kind ("<scene file>: camera: ..."), in the order found.
  std::vector<std::string> fill_ins;
  // Every file the build read or looked for, also when it failed: the project text
  // (when built from a file), the files it imports and every place a texture was
  // looked for. What korv play --watch looks at.
  std::vector<std::string> inputs;
  // Short form: per entry of "files", the index in the document's file list of the
  // file it made (-1: none).
  std::vector<std::int32_t> file_positions;
};

// Builds the project at project_path. Relative file paths in a short-form project
// start at the project's folder. The registry creates every object.
ProjectBuildC build_project(const std::string& project_path, ClassRegistryC& registry);

// The same for a project text already in memory; folder is where relative paths start
// and source_name is what error lines call the text.
ProjectBuildC build_project_text(const std::string& text, const std::string& folder,
                                 const std::string& source_name, ClassRegistryC& registry);

// The stored bytes of the dump form: standard base64 without line breaks.
std::string encode_base64(const std::vector<std::uint8_t>& bytes);
bool decode_base64(const std::string& text, std::vector<std::uint8_t>& bytes);
