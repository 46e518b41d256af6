// Lacks get_dll_name. The registry must reject it without calling anything in it.
#include <cstdlib>

#include "animation/plugin/plugin_export.h"

int get_api_version() { std::abort(); }
PluginClass::ClassDescC* get_classdesc(int) { std::abort(); }
int get_classdesc_count() { std::abort(); }
