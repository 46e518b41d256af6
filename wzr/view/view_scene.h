// What korv view adds to the scene it shows, beyond what a production of the file
// shows (the scene converter has filled in colours, materials, a camera and a light
// already): a camera of its own that frames the scene's bounds and turns around them,
// and a light that follows the camera when the scene has none. Both are added to the
// importer in memory, after the document was read, and never stored.
#pragma once

#include <cstdint>

#include "wzr/view/scene_framing.h"

class LightC;
class WzrImporterC;

struct ViewAdditionsC {
  std::int32_t camera = -1;  // the viewer's camera's index
  LightC* light = nullptr;   // the viewer's light, when the scene has none
};

// Adds the viewer's camera (always, after the scene's own) and the light (when the
// scene has none).
ViewAdditionsC add_view_defaults(WzrImporterC& importer);
