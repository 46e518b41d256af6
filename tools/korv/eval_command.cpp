// korv eval: the effects one frame at a scene time evaluates, with their parameters.
#include <cstdio>
#include <string>

#include "tools/korv/command.h"
#include "tools/korv/document_json.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/toolbox.h"

namespace {

// "TICKS" marks --at as taking a value, which run_eval fetches with value() instead of has().
constexpr OptionSpecC kOptions[] = {
    {"at", "TICKS", "scene time in ticks (an integer)"},
};

int run_eval(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("eval", "expects one document");
  }
  const std::string* at = arguments.value("at");
  // A null pointer means the option was not given. There is no default time, so this is a usage
  // error, told apart from a value that does not parse.
  if (at == nullptr) {
    return korv_usage_error("eval", "--at TICKS is needed");
  }
  std::int32_t ticks = 0;
  if (!parse_ticks(*at, ticks)) {
    return korv_usage_error("eval", "--at takes a whole number of ticks, not '" + *at + "'");
  }
  const std::string& path = arguments.positional()[0];
  // Declared before the document so that it is destroyed after it.
  ToolboxC toolbox;
  DocumentC document;
  const DocumentLoadReportC report = toolbox.load_document(document, path);
  // Unlike korv dump, a failed load stops here with nothing on stdout, so a reader of the JSON
  // never gets a list from a partly loaded document.
  if (report.result != CHUNK_OK) {
    return korv_fail("eval", toolbox.load_failure_line(path, report));
  }
  // to_json() already ends with a newline, so none is added.
  const std::string text = eval_json(document, ticks).to_json();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return KORV_EXIT_OK;
}

}  // namespace

extern const KorvCommandC korv_command_eval = {
    "eval",
    "list the effects a frame evaluates at a scene time, with their parameter values",
    "korv eval DOC --at TICKS",
    "Prints a JSON array in the frame's evaluation order (last layer first, last effect\n"
    "first): {\"layer\", \"effect\", \"class\", \"time\", \"gizmos\": [{\"name\", \"params\":\n"
    "[{\"name\", \"type\", \"value\"}]}]}, time being the effect's local time. From the scene's\n"
    "length on no effect is evaluated. The form is described in docs/korv.md.",
    kOptions,
    run_eval,
};
