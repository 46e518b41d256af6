// Reports API version 1.7 (0x10007). The registry must reject it on the version alone
// and never ask it for classes.
#include <cstdlib>

#include "animation/plugin/plugin_export.h"

int get_api_version() { return 0x10007; }
PluginClass::ClassDescC* get_classdesc(int) { std::abort(); }
int get_classdesc_count() { std::abort(); }
char* get_dll_name() {
  static char text[] = "version.so";
  return text;
}
