// korv wzr: reads a WZR scene file through the scene importer and prints its summary,
// and with --at every node's, camera's and light's evaluated placement at that tick, so
// the tracks can be checked from outside.
#include <cstdio>
#include <optional>
#include <string>

#include "animation/object/module_object.h"
#include "tools/korv/command.h"
#include "tools/korv/playback_setup.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/report/scene_report.h"

namespace {

constexpr OptionSpecC kOptions[] = {
    {"json", nullptr, "print JSON instead of the text summary"},
    {"at", "TICKS", "also print the evaluated placements at this scene tick"},
};

// Arguments are checked before the importer is created, so a usage error never touches the scene
// file.
int run_wzr(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("wzr", "expects one scene file");
  }
  // Left empty without --at, which keeps a missing option distinct from a request for tick 0.
  std::optional<std::int32_t> at;
  if (const std::string* text = arguments.value("at")) {
    std::int32_t ticks = 0;
    if (!parse_ticks(*text, ticks)) {
      return korv_usage_error("wzr", "--at takes a whole number of ticks, not '" + *text + "'");
    }
    at = ticks;
  }
  const std::string& path = arguments.positional()[0];
  ModulePtr<WzrImporterC> importer(new WzrImporterC());
  if (!importer->load_file(path.c_str(), nullptr)) {
    std::string reason = "cannot read " + path;
    // On failure only the first load message is added to the reason, and a load that left none
    // still names the path.
    if (!importer->get_load_messages().empty()) {
      reason += ": " + importer->get_load_messages().front();
    }
    return korv_fail("wzr", reason);
  }
  // A load that succeeds can still leave messages. They go to stderr, so the report on stdout
  // stays whole for a program reading the JSON.
  for (const std::string& message : importer->get_load_messages()) {
    std::fprintf(stderr, "korv wzr: %s\n", one_line(message).c_str());
  }
  const std::string text = describe_scene(*importer, arguments.has("json"), at);
  // Written by length, so percent signs in scene names are not taken as formatting.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return KORV_EXIT_OK;
}

}  // namespace

// A const object at namespace scope is local to its source file unless declared extern, and other
// sources could then not link to this command.
extern const KorvCommandC korv_command_wzr = {
    "wzr",
    "read a WZR scene file and print its summary",
    "korv wzr FILE [--json] [--at TICKS]",
    "Prints root items, nodes, meshes, cameras, lights, materials, timing and totals.\n"
    "With --at, also every node's position, rotation (quaternion [x, y, z, w]), scale,\n"
    "scale axis and world position, every camera's position, target and roll, and every\n"
    "light's position at that scene tick.",
    kOptions,
    run_wzr,
};
