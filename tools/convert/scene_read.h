// The converter's first step: reads a scene file into wzr's scene model, choosing the
// reader by the file's extension and content (ASCII scene text through SceneFileC,
// every other format through assimp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/convert/scene_convert.h"
#include "wzr/scene/wzr_scene.h"

// The scene in path, or null with error set to one line saying why it cannot be read.
// form comes in as the options ask and goes out as the form the model is in: plain
// when bring_to_wzr_form still has to run, wzr when the model is in the WZR form
// already. messages receives the reader's remarks about the input, warnings what the
// model cannot hold of it (once per kind). Scene text (.wzr, .ase, or a file that begins
// like one) is read by SceneFileC, every other file by assimp, whose formats come out in
// the WZR form already; pictures receives the textures such a file stores (when given).
std::unique_ptr<WzrSceneC> read_scene_model(const std::string& path, SceneFormC& form,
                                            const ConvertOptionsC& options,
                                            std::vector<std::string>& messages,
                                            std::vector<std::string>& warnings,
                                            std::string& error,
                                            std::vector<ScenePictureC>* pictures = nullptr);

// True when the file at path is read as scene text rather than through assimp: its
// extension is .wzr or .ase (any case), or it begins with a scene text keyword.
bool is_scene_text_file(const std::string& path);

// The form a file's name implies: .wzr (any case) is WZR, anything else plain.
SceneFormC scene_form_of_path(const std::string& path);
