/*
 * Decides from environment variables and terminal checks whether someone can answer, and puts
 * questions on the terminal or in an SDL message box. Both asking functions test for a person
 * first and return nothing instead of waiting when the test fails. Callers must therefore handle
 * an absent answer as well as a chosen one.
 */
#include "platform/interaction.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korv {

namespace {

bool env_is(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set != nullptr && std::strcmp(set, value) == 0;
}

// A variable set to an empty string counts as not set.
bool env_set(const char* name) {
  const char* set = std::getenv(name);
  return set != nullptr && set[0] != '\0';
}

}  // namespace

bool batch_run() {
  return env_is("KORV_BATCH", "1") || env_is("KORV_HEADLESS", "1") ||
         env_is("SDL_VIDEODRIVER", "offscreen") || env_is("SDL_VIDEODRIVER", "dummy");
}

bool person_at_display() {
  return !batch_run() && (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"));
}

bool person_at_terminal() {
  // The prompt goes to standard error and the answer comes from standard input, so both must be
  // terminals; standard output may be redirected.
  return !env_is("KORV_HEADLESS", "1") && isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> ask_on_terminal(const std::string& prompt) {
  if (!person_at_terminal()) {
    return std::nullopt;
  }
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  std::string line;
  // An answer is a word or two; a longer line is read to its end and cut.
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    if (c == '\n') {
      // Pressing Return alone gives an empty string, which differs from no answer.
      return line;
    }
    if (line.size() < 64) {
      line.push_back(static_cast<char>(c));
    }
  }
  // Input that ends before a line break is no answer, even if some characters had arrived.
  return std::nullopt;
}

std::optional<int> ask_on_display(const std::string& text, const std::string& caption,
                                  const std::vector<std::string>& answers) {
  if (!person_at_display() || answers.empty()) {
    return std::nullopt;
  }
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    Uint32 flags = 0;
    if (i == 0) {
      flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    }
    // With a single answer, button 0 takes both Return and Escape; with two or more, Escape goes
    // to button 1.
    if (i == (answers.size() > 1 ? 1 : 0)) {
      flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    // The button id is the answer's index, which is what SDL hands back. The text pointer borrows
    // from answers, which outlives the box.
    buttons.push_back({flags, static_cast<int>(i), answers[i].c_str()});
  }
  const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, nullptr, caption.c_str(), text.c_str(),
                               static_cast<int>(buttons.size()), buttons.data(), nullptr};
  int chosen = -1;
  // Closing the box without a button can leave chosen at -1, which must not pass as an index.
  if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 0 ||
      chosen >= static_cast<int>(answers.size())) {
    return std::nullopt;
  }
  return chosen;
}

}  // namespace korv
