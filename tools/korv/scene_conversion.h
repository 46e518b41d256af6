// How korv build hands a plain scene export to the WZR importer: which file entries the
// scene converter runs for (a "form" member, else the extension), what the entry asks
// of it ("fill", "animation", "textures"), and the converted text written as a WZR file
// under the project's "converted/" folder, which the importer then reads (and an
// editor's reload reads again) like any .wzr file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/convert/scene_convert.h"
#include "tools/korv/project_text.h"

namespace project_build {

// The folder under the project's folder that converted scenes are written to.
inline constexpr const char* kConvertedFolder = "converted";

// One entry of a file's "textures" member: a texture name as the scene writes it, and
// the project's picture it means (a name in $.files or a path in the project's folder).
struct TextureMappingC {
  std::string scene_name;
  std::string picture;
  std::string path;  // where in the project text, for messages
};

struct SceneConversionC {
  bool convert = false;
  ConvertOptionsC options;
  std::vector<TextureMappingC> textures;
};

// What a file entry with a path asks of the converter. Throws a ProjectErrorC for a
// member of the wrong kind; "form" is "plain" or "wzr" in any case.
SceneConversionC read_scene_conversion(const Json& entry, const std::filesystem::path& file,
                                       const std::string& path);

// Files the converter reads when no "form" says otherwise: plain 3ds Max exports (.ase)
// and the formats read through assimp.
bool converter_reads(const std::filesystem::path& file);

// Where the converted text of file goes: converted/<path under the project>.wzr, or
// converted/<file name>.wzr for a file found outside the project's folder.
std::filesystem::path converted_path(const std::filesystem::path& project_folder,
                                     const std::filesystem::path& file);

// The text with every *BITMAP name that resolve turns into a path rewritten to it; the
// names resolve leaves out stay as written. Names are compared as the reader reads them
// (the text between the line's first two double quotes).
std::string rewrite_texture_names(
    const std::string& text,
    const std::function<std::optional<std::string>(const std::string&)>& resolve);

// The mapping whose scene name is written (exactly, else ignoring case, else the file
// name alone ignoring case), or null.
const TextureMappingC* mapping_for(const std::vector<TextureMappingC>& textures,
                                   const std::string& written);

}  // namespace project_build
