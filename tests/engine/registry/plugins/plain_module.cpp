// Exports the entry points under their plain C names only.
#include "tests/engine/registry/plugins/test_class.h"

static TestClassDescC plain_desc("Plain", ClassIdentifierC(0x61a10001, 1));

extern "C" {
__attribute__((visibility("default"))) int get_api_version() { return 7; }
// Index 0 is the single valid one, in step with the count of 1 below; other indices answer null.
__attribute__((visibility("default"))) PluginClass::ClassDescC* get_classdesc(int index) {
  return index == 0 ? &plain_desc : nullptr;
}
__attribute__((visibility("default"))) int get_classdesc_count() { return 1; }
__attribute__((visibility("default"))) char* get_dll_name() {
  // Static, because the caller reads the text after the return.
  static char text[] = "plain.so";
  return text;
}
}
