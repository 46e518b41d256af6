// The scene module's answer to get_scene_report (animation/plugin/scene_report.h): the
// summary, the scene notes and the viewer's additions, over the module's own importer
// and player effect. wzr.so exports it; tests link it from wzr_core.
#pragma once

#include "animation/plugin/scene_report.h"

// The one object, with static storage.
SceneReportC* wzr_scene_report();
