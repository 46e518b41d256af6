// The toolbox's commands. Each command lives in its own file, defines one KorvCommandC
// named korv_command_<name>, and is listed once in KORV_COMMAND_LIST (command_table.cpp).
// main() finds the command, parses its options against the command's table, answers
// --help and calls run.
#pragma once

#include <span>
#include <string>
#include <vector>

struct OptionSpecC {
  const char* name;      // without the leading "--"
  const char* argument;  // what the value is called in the help ("TICKS"), null for a flag
  const char* help;
};

class CommandArgumentsC {
 public:
  // Reads argv (the words after the command's name). "--name value" and "--name=value"
  // give options their value; "--" ends the options. False with error set for an
  // unknown option or a missing value.
  bool parse(const std::vector<std::string>& words, std::span<const OptionSpecC> options,
             std::string& error);

  const std::vector<std::string>& positional() const { return positional_; }
  bool has(const char* name) const;
  // The option's value, or null when it was not given.
  const std::string* value(const char* name) const;
  bool wants_help() const { return help_; }

 private:
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
  bool help_ = false;
};

struct KorvCommandC {
  const char* name;
  const char* summary;   // one line for "korv --help"
  const char* usage;     // "korv dump DOC [--json] [--raw]"
  const char* details;   // further help text, may be empty
  std::span<const OptionSpecC> options;
  // Returns the process's exit code; reports failures itself (fail() below).
  int (*run)(const CommandArgumentsC& arguments);
};

std::span<const KorvCommandC* const> korv_commands();
const KorvCommandC* find_korv_command(const std::string& name);

// Exit codes of every command.
inline constexpr int KORV_EXIT_OK = 0;
inline constexpr int KORV_EXIT_FAILED = 1;
inline constexpr int KORV_EXIT_USAGE = 2;

// Line breaks of a message become blanks, and other control characters (but tabs) \xHH.
std::string one_line(const std::string& text);
// Writes "korv <command>: <message>" as one line on stderr and returns KORV_EXIT_FAILED.
int korv_fail(const char* command, const std::string& message);
// The same for a command line the command cannot use; returns KORV_EXIT_USAGE.
int korv_usage_error(const char* command, const std::string& message);
