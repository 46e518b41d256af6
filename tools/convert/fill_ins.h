// Fills in what a modelling program shows and the WZR form leaves out, so that a
// production of a plain export shows what the export's author saw: fixed material
// colours (and transparency) become constant tracks, mesh nodes without a material get
// one of their wire colour, a scene without a camera gets one framing its bounds over
// its frame range (as korv view frames it), and a scene without a light one at the
// camera. Each as SceneFillC allows; one line per kind of fill-in made.
#pragma once

#include <string>
#include <vector>

#include "tools/convert/scene_convert.h"

class WzrSceneC;

void apply_fill_ins(WzrSceneC& scene, const SceneFillC& fill,
                    std::vector<std::string>& fill_ins);
