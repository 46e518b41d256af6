// A well-formed module with two classes, exported through the export header.
#include "animation/plugin/plugin_export.h"
#include "tests/engine/registry/plugins/test_class.h"

static TestClassDescC first_desc("Good One", ClassIdentifierC(0x600d0001, 1));
static TestClassDescC second_desc("Good Two", ClassIdentifierC(0x600d0001, 2));

KORV_PLUGIN_EXPORTS("good.so - test classes", &first_desc, &second_desc)
