// Opening a web page in the user's browser, for the setup dialog's "www" button. The
// address always travels as one argument of a program started directly (never through
// a shell), so no character of it can change what runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korv {

// A browser command line with its page placeholder cut away: everything from the
// first "\"%1\"" on; without one, from the first "%1" on; without either, the whole
// line. "%s", the placeholder of $BROWSER, is cut the same way.
std::string cut_browser_command(std::string_view command_line);

// The words of a command line: blanks and tabs separate them, double quotes group
// blanks into a word and are dropped.
std::vector<std::string> split_command_words(std::string_view command_line);

// Starts `xdg-open address`; when that cannot start or fails, the command line
// browser_command (the value of $BROWSER, cut and split as above) with the address as
// its last argument. Waits for the programs and returns true when one of them started
// and ended with status 0. Nothing happens for an empty address.
bool open_in_browser_and_wait(const std::string& address, const std::string& browser_command);

// open_in_browser_and_wait on a thread of its own, with $BROWSER read now: returns at
// once and never blocks the caller.
void open_in_browser(const std::string& address);

}  // namespace korv
