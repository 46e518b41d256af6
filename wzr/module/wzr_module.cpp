// The wzr module's entry points: the classes it hands to the host, in this order, and
// the scene report a toolbox asks for by name (animation/plugin/scene_report.h).
#include "animation/plugin/plugin_export.h"
#include "animation/plugin/scene_report.h"
#include "wzr/effect/wzr_player_desc.h"
#include "wzr/importer/wzr_importer_desc.h"
#include "wzr/report/module_scene_report.h"

namespace {

WzrImporterDescC importer_desc;
WzrPlayerDescC player_desc;

}  // namespace

KORV_PLUGIN_EXPORTS("wzr.so - 3D scene", &importer_desc, &player_desc)

SceneReportC* get_scene_report() { return wzr_scene_report(); }
