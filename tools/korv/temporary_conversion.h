// The scene converter's text as a file for commands that only look at a scene (korv
// view, korv wzr): the importer reads a path, so the text goes to a temporary folder
// that is removed with the object, with the textures the scene file stores beside it.
#pragma once

#include <string>

#include "platform/temporary_folder.h"
#include "tools/convert/scene_convert.h"

struct TemporaryConversionC {
  korv::TemporaryFolderC folder;
  std::string path;  // the converted WZR file inside folder
  ConvertedSceneC converted;
};

// What a production of the file shows: a plain export with every fill-in, a WZR file
// as it is (korv build does not convert WZR files).
ConvertOptionsC production_options(const std::string& path);

// Why a converted scene is no whole scene, as the WZR importer refuses one: the reader's
// message that the file ends inside a block, or "" for a whole scene. korv build, view
// and wzr refuse such a file as they refuse it unconverted.
std::string cut_short_reason(const ConvertedSceneC& converted);

// Converts the scene file at path into out; false with error set to one line (also for
// a scene cut short).
bool convert_to_temporary(const std::string& path, const ConvertOptionsC& options,
                          TemporaryConversionC& out, std::string& error);
