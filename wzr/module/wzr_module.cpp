// The wzr module's entry points: the classes it hands to the host, in this order.
#include "animation/plugin/plugin_export.h"
#include "wzr/effect/wzr_player_desc.h"
#include "wzr/importer/wzr_importer_desc.h"

namespace {

WzrImporterDescC importer_desc;
WzrPlayerDescC player_desc;

}  // namespace

KORV_PLUGIN_EXPORTS("wzr.so - 3D scene", &importer_desc, &player_desc)
