#include "wzr/text/scene_writer.h"

#include "wzr/scene/wzr_scene.h"

std::string write_scene_text(const WzrSceneC&) { return "*3DSMAX_ASCIIEXPORT\t200\n"; }
