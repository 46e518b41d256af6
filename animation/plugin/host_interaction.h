// How a host lets a module's classes reach a person: a player with someone at its
// window may show message boxes and ask questions, a batch run (the toolbox) never. A
// module that may ask offers one more export, set_host_interaction, found by name like
// the four entry points; the class registry calls it when the module is loaded and again
// whenever the host changes its setting. A module without it is never told. How to
// offer it: docs/plugins.md.
#pragma once

#include <cstdint>

#include "animation/plugin/plugin_export.h"

// Passed as its number, so a module built with another compiler reads the same value.
enum class HostInteraction : std::int32_t {
  person = 0,  // boxes and questions where a person is at the display (the default)
  batch = 1,   // no boxes and no questions on the display; a terminal only when asked for
};

// Tells the module how its classes may interact, before any object is made and whenever
// the host changes its mind.
KORV_PLUGIN_ENTRY void set_host_interaction(std::int32_t interaction);

namespace PluginClass {

using SetHostInteractionFn = void (*)(std::int32_t);
inline constexpr EntryPointName kSetHostInteraction{"_Z20set_host_interactioni",
                                                    "set_host_interaction"};

}  // namespace PluginClass
