/*
 * Opens an address by running programs in turn until one ends with status 0: xdg-open first, then
 * the command line taken from BROWSER. That line is cut at its placeholder, then split into words,
 * and only then is the address appended, so quotes or blanks in an address are never interpreted.
 * Each attempt blocks until its child ends, which open_in_browser keeps away from its caller by
 * running both on a detached thread.
 */
#include "platform/browser.h"

#include <cstdlib>
#include <thread>

#include "platform/child_process.h"
#include "platform/debug_log.h"

namespace korv {

namespace {

// Runs words[0] (searched on PATH) with the rest as its arguments and waits for it.
// The exit status, or -1 when it could not start.
int run_and_wait(const std::vector<std::string>& words) {
  if (words.empty() || words.front().empty()) {
    return -1;
  }
  ChildProcessC child;
  std::string error;
  if (!child.start(words.front(), words, {}, error)) {
    return -1;
  }
  const int status = child.wait();
  // A child ended by a signal also gives -1, so callers see 0 only for a normal, successful end.
  return status >= 0 && exited_normally(status) ? exit_status_of(status) : -1;
}

}  // namespace

std::string cut_browser_command(std::string_view command_line) {
  // The quoted forms go first because a bare match would leave the opening quote behind: `app
  // "%1"` becomes `app ` here, not `app "`.
  for (const std::string_view placeholder : {"%1", "%s"}) {
    const std::string quoted = '"' + std::string(placeholder) + '"';
    const std::size_t at = command_line.find(quoted);
    if (at != std::string_view::npos) {
      return std::string(command_line.substr(0, at));
    }
  }
  for (const std::string_view placeholder : {"%1", "%s"}) {
    const std::size_t at = command_line.find(placeholder);
    if (at != std::string_view::npos) {
      return std::string(command_line.substr(0, at));
    }
  }
  return std::string(command_line);
}

std::vector<std::string> split_command_words(std::string_view command_line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (const char c : command_line) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone starts a word, so `""` yields an empty word, and `a" b"c` yields the single
      // word `a bc`.
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) {
        words.push_back(word);
        word.clear();
        in_word = false;
      }
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) {
    words.push_back(word);
  }
  return words;
}

bool open_in_browser_and_wait(const std::string& address, const std::string& browser_command) {
  if (address.empty()) {
    return false;
  }
  const int opened = run_and_wait({"xdg-open", address});
  if (opened == 0) {
    return true;
  }
  debug_logf("xdg-open could not open the web page (status %d)\n", opened);
  std::vector<std::string> words = split_command_words(cut_browser_command(browser_command));
  if (words.empty()) {
    return false;
  }
  words.push_back(address);
  const int browsed = run_and_wait(words);
  if (browsed != 0) {
    debug_logf("the browser of $BROWSER could not open the web page (status %d)\n", browsed);
  }
  return browsed == 0;
}

void open_in_browser(const std::string& address) {
  const char* browser = std::getenv("BROWSER");
  // Both strings are captured by copy, since the detached thread may outlive the caller's address
  // and a later change to the environment.
  std::thread([address, command = std::string(browser != nullptr ? browser : "")] {
    open_in_browser_and_wait(address, command);
  }).detach();
}

}  // namespace korv
