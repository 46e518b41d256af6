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

struct ConvertedSceneC {
  std::string text;                   // the WZR scene text
  std::vector<std::string> fill_ins;  // one line per fill-in made
  std::vector<std::string> warnings;  // what the WZR form cannot hold, once per kind
  std::vector<std::string> messages;  // the reader's messages about the input
};

// False with error set to one line naming the node and what is wrong (or why the
// file cannot be read at all).
bool convert_scene_file(const std::string& path, const ConvertOptionsC& options,
                        ConvertedSceneC& out, std::string& error);
