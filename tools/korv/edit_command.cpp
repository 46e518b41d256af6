// korv edit: the visual editor of productions (docs/editor.md).
#include <cstdio>
#include <string>

#include "tools/korv/command.h"
#include "tools/korv/edit_session.h"
#include "tools/korv/edit_window.h"
#include "tools/korv/playback_setup.h"

namespace {

constexpr OptionSpecC kOptions[] = {
    {"window", "WxH", "window size in pixels (default 1280x720)"},
};

// The session is opened before the window because the window works on the session it is given.
// Each failing step returns at once with its own message, so a production that cannot be loaded
// never reaches the event loop.
int run_edit(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("edit", "expects one project text or document");
  }
  EditOptionsC options;
  // Without --window the pointer is null and the sizes keep the defaults of EditOptionsC.
  if (const std::string* window = arguments.value("window")) {
    if (!parse_size(*window, options.window_width, options.window_height)) {
      return korv_usage_error("edit", "--window takes a size like 1280x720, not '" + *window + "'");
    }
  }
  // Declared before the window on purpose: locals are destroyed in reverse order, so the window
  // goes first and never refers to a dead session.
  EditSessionC session;
  // An empty string means success here and in window.open(); any other text is the message to
  // print.
  if (const std::string error = session.open(arguments.positional()[0], options); !error.empty()) {
    return korv_fail("edit", error);
  }
  EditorWindowC window(session);
  if (const std::string error = window.open(); !error.empty()) {
    return korv_fail("edit", error);
  }
  window.run();
  return KORV_EXIT_OK;
}

}  // namespace

// A const at namespace scope is private to its file unless it is declared extern, so the word is
// needed for other files to link to this command.
extern const KorvCommandC korv_command_edit = {
    "edit",
    "edit a production in a window: preview, timeline, inspector, keys, undo",
    "korv edit PROJECT.json|DOC [--window WxH]",
    "Opens one window holding the production drawn at the playhead, the timeline (a row\n"
    "per layer and effect, the beat and bar grid, labels, the music's waveform) and the\n"
    "inspector of the selected effect. Space plays and pauses with the music; Home, End,\n"
    "Left, Right, Page Up, Page Down and L seek and loop as in korv play. Ctrl+Z undoes,\n"
    "Ctrl+Shift+Z redoes, Ctrl+S saves the project text in the short form and builds the\n"
    "document beside it (PROJECT.dmo). A document is saved whole as it is edited, and as\n"
    "a project text DOC.json beside it. When the project text or a file it imports\n"
    "changes outside, the editor reloads at the same playhead. docs/editor.md shows\n"
    "what it does.",
    kOptions,
    run_edit,
};
