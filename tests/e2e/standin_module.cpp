// A plug-in module that describes no classes: it stands in for the image modules
// (img.so, jp2.so, png2.so) beside a copy of demo in the player's end-to-end tests.
#include "animation/plugin/plugin_export.h"

namespace {

char module_text[] = "stand-in module - no classes";

}  // namespace

// Built a second time with another API version, for the tests of its refusal.
#ifndef STANDIN_API_VERSION
#define STANDIN_API_VERSION KORV_PLUGIN_API_VERSION
#endif

int get_api_version() { return STANDIN_API_VERSION; }
PluginClass::ClassDescC* get_classdesc(int) { return nullptr; }
int get_classdesc_count() { return 0; }
char* get_dll_name() { return module_text; }
