// demo's command line: no switch, or exactly one of "/sd", "/sm", "/sa" (take modules,
// data or both from files), "/ed", "/em", "/ea" (write modules, data or both out and
// exit), compared without regard to case. Any other single word means no switch.
#pragma once

enum class StartupModeC {
  normal,
  modules_from_files,  // "/sd"
  data_from_files,     // "/sm"
  all_from_files,      // "/sa"
  export_modules,      // "/ed"
  export_data,         // "/em"
  export_all,          // "/ea"
};

// The mode of the argument vector; false when it has more than one argument.
bool read_command_line(int argc, const char* const* argv, StartupModeC& mode);

bool takes_modules_from_files(StartupModeC mode);
bool takes_data_from_files(StartupModeC mode);
bool is_export_mode(StartupModeC mode);
