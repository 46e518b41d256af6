// Writes a scene model as WZR scene text, the inverse of SceneFileC: reading the text
// back gives the same model (floats are written so that they read back bit for bit).
// The scene converter writes its result with it.
#pragma once

#include <string>

class WzrSceneC;

std::string write_scene_text(const WzrSceneC& scene);
