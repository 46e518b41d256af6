// korv wzr: reads a scene file through the scene importer and prints its summary, and
// with --at every node's, camera's and light's evaluated placement at that tick, so the
// tracks can be checked from outside. A file that is not a WZR file is converted first,
// as korv build converts it (tools/korv/temporary_conversion.h). The scene module beside
// korv reads the file and writes the summary (tools/korv/scene_report_access.h).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "animation/files/importable_base.h"
#include "animation/object/module_object.h"
#include "tools/korv/command.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/scene_report_access.h"
#include "tools/korv/temporary_conversion.h"
#include "tools/convert/scene_read.h"
#include "tools/korv/toolbox.h"

namespace {

constexpr OptionSpecC kOptions[] = {
    {"json", nullptr, "print JSON instead of the text summary"},
    {"at", "TICKS", "also print the evaluated placements at this scene tick"},
};

int run_wzr(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("wzr", "expects one scene file");
  }
  std::optional<std::int32_t> at;
  if (const std::string* text = arguments.value("at")) {
    std::int32_t ticks = 0;
    if (!parse_ticks(*text, ticks)) {
      return korv_usage_error("wzr", "--at takes a whole number of ticks, not '" + *text + "'");
    }
    at = ticks;
  }
  const std::string& path = arguments.positional()[0];
  ToolboxC toolbox;
  SceneReportC* report = find_scene_report(toolbox.registry());
  ModulePtr<ImportableBaseC> importer(
      dynamic_cast<ImportableBaseC*>(toolbox.registry().create_instance(kWzrImporterClassId)));
  if (report == nullptr || importer == nullptr) {
    return korv_fail("wzr", "the WZR scene module (wzr.so beside korv) is not there");
  }
  // What a production of a plain export imports: the converter's text.
  TemporaryConversionC conversion;
  std::string read_path = path;
  if (scene_form_of_path(path) != SceneFormC::wzr) {
    std::string error;
    if (!convert_to_temporary(path, production_options(path), conversion, error)) {
      return korv_fail("wzr", "cannot read " + error);
    }
    for (const std::string& line : conversion.converted.messages) {
      std::fprintf(stderr, "korv wzr: %s\n", one_line(line).c_str());
    }
    for (const std::string& line : conversion.converted.fill_ins) {
      std::fprintf(stderr, "korv wzr: filled in: %s\n", one_line(line).c_str());
    }
    for (const std::string& line : conversion.converted.warnings) {
      std::fprintf(stderr, "korv wzr: warning: %s\n", one_line(line).c_str());
    }
    read_path = conversion.path;
  }
  const bool read = importer->load_file(read_path.c_str(), nullptr);
  std::vector<std::string> messages;
  report->get_load_messages(importer.get(), messages);
  if (!read) {
    std::string reason = "cannot read " + path;
    if (!messages.empty()) {
      reason += ": " + messages.front();
    }
    return korv_fail("wzr", reason);
  }
  for (const std::string& message : messages) {
    std::fprintf(stderr, "korv wzr: %s\n", one_line(message).c_str());
  }
  std::string text;
  report->describe_scene(importer.get(), arguments.has("json"), at ? &*at : nullptr, text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return KORV_EXIT_OK;
}

}  // namespace

extern const KorvCommandC korv_command_wzr = {
    "wzr",
    "read a scene file (WZR, or converted as korv build converts it) and print its summary",
    "korv wzr FILE [--json] [--at TICKS]",
    "Prints root items, nodes, meshes, cameras, lights, materials, timing and totals.\n"
    "A file that is not a .wzr file (a plain 3ds Max export, or a format assimp reads) is\n"
    "converted first with every fill-in, as korv build converts it; the fill-ins are\n"
    "listed on standard error.\n"
    "With --at, also every node's position, rotation (quaternion [x, y, z, w]), scale,\n"
    "scale axis and world position, every camera's position, target and roll, and every\n"
    "light's position at that scene tick.",
    kOptions,
    run_wzr,
};
