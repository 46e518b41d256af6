/*
 * Maps the one permitted argument to a start-up mode through a switch table. The predicates then
 * split that mode into separate questions, so all_from_files answers yes both for modules and for
 * data.
 */
#include "player/startup/command_line.h"

namespace {

struct SwitchC {
  const char* text;
  StartupModeC mode;
};

// In the order they are compared; the first match wins.
constexpr SwitchC kSwitches[] = {
    {"/ed", StartupModeC::export_modules}, {"/em", StartupModeC::export_data},
    {"/ea", StartupModeC::export_all},     {"/sd", StartupModeC::modules_from_files},
    {"/sm", StartupModeC::data_from_files}, {"/sa", StartupModeC::all_from_files},
};

// Folds only the ASCII letters A to Z, whatever the locale, so "/SD" equals "/sd".
bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(*a);
    const unsigned char y = static_cast<unsigned char>(*b);
    const unsigned char lower_x = x >= 'A' && x <= 'Z' ? x + ('a' - 'A') : x;
    const unsigned char lower_y = y >= 'A' && y <= 'Z' ? y + ('a' - 'A') : y;
    if (lower_x != lower_y) {
      return false;
    }
  }
  // The loop ends at the shorter string's terminator, so both must end here: "/s" against "/sd"
  // compares '\0' with 'd' and fails.
  return *a == *b;
}

}  // namespace

bool read_command_line(int argc, const char* const* argv, StartupModeC& mode) {
  // Set before any return, so a refused or unknown argument still leaves the mode defined.
  mode = StartupModeC::normal;
  if (argc > 2) {
    return false;
  }
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
    return true;
  }
  for (const SwitchC& entry : kSwitches) {
    if (equal_ignoring_case(argv[1], entry.text)) {
      mode = entry.mode;
      break;
    }
  }
  return true;
}

bool takes_modules_from_files(StartupModeC mode) {
  return mode == StartupModeC::modules_from_files || mode == StartupModeC::all_from_files;
}

bool takes_data_from_files(StartupModeC mode) {
  return mode == StartupModeC::data_from_files || mode == StartupModeC::all_from_files;
}

bool is_export_mode(StartupModeC mode) {
  return mode == StartupModeC::export_modules || mode == StartupModeC::export_data ||
         mode == StartupModeC::export_all;
}
