// A module that listens to how the host lets it interact: it keeps what it was told, and
// the registry tests read that back through two more exports.
#include <cstdint>

#include "animation/plugin/host_interaction.h"
#include "animation/plugin/plugin_export.h"
#include "tests/engine/registry/plugins/test_class.h"

static TestClassDescC only_desc("Listening", ClassIdentifierC(0x600d0003, 1));

KORV_PLUGIN_EXPORTS("interaction.so - test classes", &only_desc)

namespace {

std::int32_t last_told = -1;  // never told
std::int32_t times_told = 0;

}  // namespace

void set_host_interaction(std::int32_t interaction) {
  last_told = interaction;
  ++times_told;
}

extern "C" KORV_PLUGIN_ENTRY std::int32_t told_interaction() { return last_told; }
extern "C" KORV_PLUGIN_ENTRY std::int32_t times_told_interaction() { return times_told; }
