// Writes a scene model as WZR scene text, the inverse of SceneFileC: reading the text
// back gives the same model. Floats are written in their shortest form that reads back
// bit for bit; custom attribute key times go back from document ticks to scene ticks on
// the time base they were read with. The scene converter writes its result with it.
#pragma once

#include <string>
#include <vector>

class TimeBaseC;
class WzrSceneC;

// What the text cannot hold of a model (a name with a double quote, a light's static
// roll, a line longer than the reader takes...), one line per kind of loss.
using SceneWriteLossesC = std::vector<std::string>;

// The scene's text, with custom attribute keys converted on the time base a freshly
// made reader uses (the one "korv convert" reads with).
std::string write_scene_text(const WzrSceneC& scene);
// The same on time_base (the one the scene was read with); losses, when given,
// receives what could not be written as it is.
std::string write_scene_text(const WzrSceneC& scene, TimeBaseC& time_base,
                             SceneWriteLossesC* losses);
