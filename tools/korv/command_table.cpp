#include "tools/korv/command.h"

// Every command of the toolbox, in the order "korv --help" lists them. A new command is
// one new file defining korv_command_<name> and one entry here.
#define KORV_COMMAND_LIST(X) \
  X(build)                   \
  X(classes)                 \
  X(convert)                 \
  X(dump)                    \
  X(eval)                    \
  X(image)                   \
  X(pack)                    \
  X(play)                    \
  X(render)                  \
  X(view)                    \
  X(wzr)

#define KORV_DECLARE_COMMAND(name) extern const KorvCommandC korv_command_##name;
KORV_COMMAND_LIST(KORV_DECLARE_COMMAND)
#undef KORV_DECLARE_COMMAND

namespace {

#define KORV_COMMAND_ENTRY(name) &korv_command_##name,
const KorvCommandC* const kCommands[] = {KORV_COMMAND_LIST(KORV_COMMAND_ENTRY)};
#undef KORV_COMMAND_ENTRY

}  // namespace

std::span<const KorvCommandC* const> korv_commands() { return kCommands; }

const KorvCommandC* find_korv_command(const std::string& name) {
  for (const KorvCommandC* command : kCommands) {
    if (name == command->name) {
      return command;
    }
  }
  return nullptr;
}
