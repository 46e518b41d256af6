// A small module for the loader tests, built twice (probe_a.so, probe_b.so) with a
// different PROBE_CLASS_COUNT. Two of the plug-in entry points carry their mangled
// names and two only plain extern "C" names; get_classdesc_count has both, with
// different answers, to show which one a lookup took.
#include <cstdlib>

#include "animation/plugin/plugin_export.h"

namespace {

int initialised = 0;
int counter = 0;

struct InitialiserC {
  // getenv makes the module use the C library, whose symbols are not the module's.
  InitialiserC() { initialised = std::getenv("PROBE_NEVER_SET") == nullptr ? 1 : 2; }
};
InitialiserC initialiser;

char module_text[] = PROBE_TEXT;

}  // namespace

int get_api_version() { return KORV_PLUGIN_API_VERSION; }
int get_classdesc_count() { return PROBE_CLASS_COUNT; }

extern "C" {
KORV_PLUGIN_ENTRY int plain_classdesc_count() __asm__("get_classdesc_count");
KORV_PLUGIN_ENTRY PluginClass::ClassDescC* plain_classdesc(int) __asm__("get_classdesc");
KORV_PLUGIN_ENTRY char* plain_dll_name() __asm__("get_dll_name");
KORV_PLUGIN_ENTRY int probe_initialised();
KORV_PLUGIN_ENTRY int probe_next();
}

int plain_classdesc_count() { return -1; }
PluginClass::ClassDescC* plain_classdesc(int) { return nullptr; }
char* plain_dll_name() { return module_text; }
// 1 once the module's static initialisers ran.
int probe_initialised() { return initialised; }
// 1, 2, 3... per loaded copy of the module.
int probe_next() { return ++counter; }
