// The wzr module's entry points: the classes it hands to the host, in this order, the
// scene report a toolbox asks for by name (animation/plugin/scene_report.h), and the
// host's word on whether a person may be asked (animation/plugin/host_interaction.h). The
// module's one state is made here, when the module is loaded, and both descriptors hand
// it to every object they create.
#include <cstdlib>

#include "animation/plugin/host_interaction.h"
#include "animation/plugin/plugin_export.h"
#include "animation/plugin/scene_report.h"
#include "wzr/effect/wzr_player_desc.h"
#include "wzr/importer/wzr_importer_desc.h"
#include "wzr/module/wzr_module_state.h"
#include "wzr/report/module_scene_report.h"

namespace {

WzrModuleStatePtr make_module_state() {
  WzrModuleStatePtr state = make_wzr_module_state();
  // A person may choose how reloads treat custom attributes for the whole run.
  state->attributes.set_reload_setting(reload_setting_named(std::getenv("KORV_ATTRIBUTES")));
  return state;
}

const WzrModuleStatePtr module_state = make_module_state();
WzrImporterDescC importer_desc(module_state);
WzrPlayerDescC player_desc(module_state);

}  // namespace

KORV_PLUGIN_EXPORTS("wzr.so - 3D scene", &importer_desc, &player_desc)

SceneReportC* get_scene_report() { return wzr_scene_report(); }

void set_host_interaction(std::int32_t interaction) {
  const bool batch = interaction == static_cast<std::int32_t>(HostInteraction::batch);
  module_state->attributes.set_host_interaction(batch ? HostInteraction::batch
                                                      : HostInteraction::person);
}
