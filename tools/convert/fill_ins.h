// Fills in what a WZR scene needs and a converted export may lack (a camera, a light,
// colours, materials), each as SceneFillC allows; one line per fill-in made.
#pragma once

#include <string>
#include <vector>

#include "tools/convert/scene_convert.h"

class WzrSceneC;

void apply_fill_ins(WzrSceneC& scene, const SceneFillC& fill,
                    std::vector<std::string>& fill_ins);
