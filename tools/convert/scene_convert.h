// The scene converter's one entry for the toolbox: reads a scene file (a WZR scene, a
// plain 3ds Max ASCII export, or another format through assimp) into wzr's scene model,
// brings a plain export into the WZR form, fills in what the WZR form leaves out, and
// writes the scene as WZR text, which the WZR importer then imports like any .wzr file.
// "korv convert" and korv's build, view and wzr commands call it.
#pragma once

#include <string>
#include <vector>

enum class SceneFormC { by_extension, plain, wzr };  // .wzr is WZR, anything else plain

struct SceneFillC {
  bool camera = true;
  bool light = true;
  bool colours = true;
  bool materials = true;
};

struct ConvertOptionsC {
  SceneFormC form = SceneFormC::by_extension;
  SceneFillC fill;
  std::string animation;  // assimp formats: name or index; empty = the first
};

// A texture stored inside a scene file (glTF binary, FBX), handed over as the picture file
// it becomes: the scene text's materials name it by name, and the build adds it to the
// document as it adds a project's pictures.
struct ScenePictureC {
  std::string name;   // a file name: "<scene>_texture<N>.png" (or .jpg, ...)
  std::string bytes;  // the picture file's bytes as the scene file stores them
};

struct ConvertedSceneC {
  std::string text;                   // the WZR scene text
  std::vector<std::string> fill_ins;  // one line per fill-in made
  std::vector<std::string> warnings;  // what the WZR form cannot hold, once per kind
  std::vector<std::string> messages;  // the reader's messages about the input
  std::vector<ScenePictureC> pictures;  // textures stored in the scene file
};

// False with error set to one line naming the node and what is wrong (or why the
// file cannot be read at all).
bool convert_scene_file(const std::string& path, const ConvertOptionsC& options,
                        ConvertedSceneC& out, std::string& error);
