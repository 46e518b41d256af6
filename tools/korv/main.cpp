// korv, the toolbox: one program, one subcommand per task (command_table.cpp).
#include <cstdio>
#include <string>
#include <vector>

#include "gldevice/headless.h"
#include "tools/korv/command.h"

namespace {

void print_overview(std::FILE* out) {
  std::fputs("usage: korv COMMAND [ARGUMENTS] (korv COMMAND --help for details)\n\ncommands:\n", out);
  for (const KorvCommandC* command : korv_commands()) {
    std::fprintf(out, "  %-8s %s\n", command->name, command->summary);
  }
}

void print_command_help(const KorvCommandC& command) {
  std::printf("usage: %s\n\n%s\n", command.usage, command.summary);
  if (command.details != nullptr && command.details[0] != '\0') {
    std::printf("\n%s\n", command.details);
  }
  if (!command.options.empty()) {
    std::puts("\noptions:");
    for (const OptionSpecC& option : command.options) {
      // One-letter names get a single dash and longer ones two, so "at" prints as "--at TIME". A
      // name needs at least one character, or name[1] would lie past its terminator.
      std::string name = std::string(option.name[1] == '\0' ? "-" : "--") + option.name;
      if (option.argument != nullptr) {
        name += std::string(" ") + option.argument;
      }
      std::printf("  %-16s %s\n", name.c_str(), option.help);
    }
  }
  std::puts("  --help           this text");
}

}  // namespace

// Picks the command by the first word, parses the rest against that command's own options and
// returns what its run function gives as the exit code.
int main(int argc, char** argv) {
  korv::provide_runtime_folder();
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    print_overview(stdout);
    std::fputs("korv: no command given\n", stderr);
    return KORV_EXIT_USAGE;
  }
  if (words[0] == "--help" || words[0] == "-h" || (words[0] == "help" && words.size() == 1)) {
    print_overview(stdout);
    return KORV_EXIT_OK;
  }
  // "help eval" becomes "eval --help" and then takes the same path as if it had been typed that
  // way.
  if (words[0] == "help") {
    words.erase(words.begin());
    words.push_back("--help");
  }
  const KorvCommandC* command = find_korv_command(words[0]);
  if (command == nullptr) {
    std::fprintf(stderr, "korv: unknown command '%s' (korv --help lists the commands)\n",
                 one_line(words[0]).c_str());
    return KORV_EXIT_USAGE;
  }
  // The command's name is dropped so that it does not count among the positional arguments.
  words.erase(words.begin());
  CommandArgumentsC arguments;
  std::string error;
  if (!arguments.parse(words, command->options, error)) {
    return korv_usage_error(command->name, error);
  }
  // Tested before run, so help is shown even without arguments that only run checks, such as
  // eval's --at.
  if (arguments.wants_help()) {
    print_command_help(*command);
    return KORV_EXIT_OK;
  }
  return command->run(arguments);
}
