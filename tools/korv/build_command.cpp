// korv build: a project text (the short form, or what `korv dump --json` prints)
// compiled into a document. Nothing is written unless the whole build succeeded.
#include <cstdio>
#include <string>

#include "platform/output_file.h"
#include "tools/korv/command.h"
#include "tools/korv/project_builder.h"
#include "tools/korv/toolbox.h"

namespace {

// Checks the arguments, builds the project in memory against the toolbox's registry, prints the
// notes and only then writes the bytes to the output path. Usage mistakes return through
// korv_usage_error, build and write failures through korv_fail. Toolbox warnings, fill-ins and
// build warnings go to stderr and leave the exit code unchanged.
constexpr OptionSpecC kOptions[] = {
    {"o", "DOC", "where the document is written"},
};

int run_build(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("build", "expects one project text");
  }
  const std::string* output = arguments.value("o");
  // A missing -o gives null and an empty argument an empty string; both stop here, before the
  // toolbox is set up.
  if (output == nullptr || output->empty()) {
    return korv_usage_error("build", "-o DOC is needed");
  }
  ToolboxC toolbox;
  // Printed before the build, so they show even when it fails.
  for (const std::string& warning : toolbox.warnings()) {
    std::fprintf(stderr, "korv build: %s\n", warning.c_str());
  }
  const ProjectBuildC build = build_project(arguments.positional()[0], toolbox.registry());
  // Returning here means fill-ins and build warnings are printed only for a build that succeeded.
  if (!build.error.empty()) {
    return korv_fail("build", build.error);
  }
  for (const std::string& line : build.fill_ins) {
    std::fprintf(stderr, "korv build: filled in: %s\n", one_line(line).c_str());
  }
  for (const std::string& warning : build.warnings) {
    std::fprintf(stderr, "korv build: warning: %s\n", one_line(warning).c_str());
  }
  std::string error;
  // A failed or interrupted write keeps the earlier document whole.
  if (!korv::write_file_whole(*output, build.bytes, error)) {
    return korv_fail("build", error);
  }
  return KORV_EXIT_OK;
}

}  // namespace

// A const at namespace scope is internal by default; extern lets other files link to this entry.
extern const KorvCommandC korv_command_build = {
    "build",
    "compile a project text (the short form, or korv dump --json's output) into a document",
    "korv build PROJECT.json -o DOC",
    "Creates the document's objects with the classes loaded as korv dump loads them, sets\n"
    "parameters and keys, imports scene and image files through their importers, and\n"
    "writes DOC. A project text that korv dump --json printed gives the dumped document's\n"
    "bytes again. Any mistake gives one line (file, JSON path, what was expected) and\n"
    "writes nothing. The short form is described in docs/authoring.md.",
    kOptions,
    run_build,
};
