// korv eval: the effects one frame at a scene time evaluates, with their parameters.
#include <cstdio>
#include <string>

#include "tools/korv/command.h"
#include "tools/korv/document_json.h"
#include "tools/korv/time_text.h"
#include "tools/korv/toolbox.h"

namespace {

constexpr OptionSpecC kOptions[] = {
    {"at", "TIME", "scene time: ticks, \"12.5s\", \"32b\" or a label's name"},
};

// Argument checks come before the load, so a missing --at is reported without opening the
// document. Standard output gets its one write at the very end, so a run stopped by a bad
// argument, load or time leaves no partial JSON from here.
int run_eval(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("eval", "expects one document");
  }
  const std::string* at = arguments.value("at");
  if (at == nullptr) {
    return korv_usage_error("eval", "--at TIME is needed");
  }
  const std::string& path = arguments.positional()[0];
  ToolboxC toolbox;
  DocumentC document;
  const DocumentLoadReportC report = toolbox.load_document(document, path);
  if (report.result != CHUNK_OK) {
    return korv_fail("eval", toolbox.load_failure_line(path, report));
  }
  // Seconds, beats and labels are the document's own: read once it is loaded.
  std::int32_t ticks = 0;
  // An empty result means success, and ticks is used only then. The scene is dereferenced without
  // a null test, so this has to stay below the CHUNK_OK check.
  if (const std::string wrong = read_scene_time("--at", *at, *document.get_scene(), ticks);
      !wrong.empty()) {
    return korv_usage_error("eval", wrong);
  }
  const std::string text = eval_json(document, ticks).to_json();
  // to_json() already ends its text with a line break, so none is added here.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return KORV_EXIT_OK;
}

}  // namespace

// A const at namespace scope has internal linkage by default; extern lets other source files refer
// to this entry, which is the way to reach run_eval from outside.
extern const KorvCommandC korv_command_eval = {
    "eval",
    "list the effects a frame evaluates at a scene time, with their parameter values",
    "korv eval DOC --at TIME",
    "Prints a JSON array in the frame's evaluation order (last layer first, last effect\n"
    "first): {\"layer\", \"effect\", \"class\", \"time\", \"gizmos\": [{\"name\", \"params\":\n"
    "[{\"name\", \"type\", \"value\"}]}]}, time being the effect's local time. From the scene's\n"
    "length on no effect is evaluated. The form is described in docs/korv.md.\n"
    "TIME is a whole number of ticks, seconds (\"12.5s\") or beats (\"32b\") at the\n"
    "document's tempo, or the name of one of its labels.",
    kOptions,
    run_eval,
};
