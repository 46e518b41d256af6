// The document test classes as a plug-in module, for the toolbox's end-to-end tests: a
// copy of korv finds it in its plugins folder, as users' modules are found.
#include "animation/plugin/plugin_export.h"
#include "tests/support/document_test_classes.h"

namespace {

document_test::TestClassSet classes;

}  // namespace

KORV_PLUGIN_EXPORTS("doc_classes.so - document test classes", &classes.effect,
                    &classes.other_effect, &classes.importer)
