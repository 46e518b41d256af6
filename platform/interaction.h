// Whether a person can be asked something, and asking on the terminal. Plug-ins and
// tools that may stop to ask (a warning box, a question during an import) call these,
// so that batch runs (KORV_BATCH=1, set by a person), headless runs (KORV_HEADLESS=1,
// SDL's offscreen or dummy video) and runs without a terminal never wait for anyone. A
// host's own word that a run is a batch run reaches a module through the plug-in
// interface (animation/plugin/host_interaction.h), not through these.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korv {

// KORV_BATCH=1, KORV_HEADLESS=1, or SDL_VIDEODRIVER offscreen or dummy.
bool batch_run();
// Not a batch run, and a display is named (DISPLAY or WAYLAND_DISPLAY).
bool person_at_display();
// Not headless, and both standard input and standard error are terminals.
bool person_at_terminal();
// Writes prompt to standard error and reads one line from standard input (without its
// line end); nothing when no person is at the terminal or the input has ended.
std::optional<std::string> ask_on_terminal(const std::string& prompt);
// Shows text under caption in a box with one button per answer (Return takes the first,
// Escape the second, the refusal) and waits for a click; the index of the answer chosen, or
// nothing when no person is at the display or the box cannot be shown.
std::optional<int> ask_on_display(const std::string& text, const std::string& caption,
                                  const std::vector<std::string>& answers);

}  // namespace korv
