// Ending demo at start-up: a "Fatal Error" message and the process's exit code.
#pragma once

#include <string>

// Shows text under "Fatal Error" (one line on stderr; a box when someone can answer
// it) and ends the process with exit_code. Never returns.
[[noreturn]] void fatal_exit(const char* text, int exit_code);

// format with its one "%s" filled with name, cut to 511 characters like every text
// fatal_exit shows ("%s failed to be loaded.").
std::string fatal_text(const char* format, const char* name);
