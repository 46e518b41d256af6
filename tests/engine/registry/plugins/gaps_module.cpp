// A descriptor list with a null entry, and a class whose identifier the good module
// also uses ("Good One").
#include "animation/plugin/plugin_export.h"
#include "tests/engine/registry/plugins/test_class.h"

static TestClassDescC shadow_desc("Shadow One", ClassIdentifierC(0x600d0001, 1));
static TestClassDescC other_desc("Gaps Two", ClassIdentifierC(0x6a950001, 2));

KORV_PLUGIN_EXPORTS("gaps.so - test classes", &shadow_desc, nullptr, &other_desc)
