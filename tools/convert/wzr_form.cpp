#include "tools/convert/wzr_form.h"

#include "wzr/scene/wzr_scene.h"

bool bring_to_wzr_form(WzrSceneC&, std::string&) { return true; }
