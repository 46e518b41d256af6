// demo's start-up pieces that need no process of their own: the command line, the
// resolution table, the export folder and the texts of fatal messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/startup/command_line.h"
#include "player/startup/fatal_exit.h"
#include "player/startup/resource_export.h"
#include "player/startup/setup_choices.h"

namespace {

struct CommandLineCase {
  // The first argument, if there is one, also labels the case in failure messages.
  std::vector<const char*> arguments;  // after the program's name
  bool valid;
  // Compared only when valid is true; in the refused rows it is a filler.
  StartupModeC mode;
};

TEST(DemoCommandLine, OneSwitchAtMostComparedWithoutCase) {
  const CommandLineCase cases[] = {
      {{}, true, StartupModeC::normal},
      {{"/ed"}, true, StartupModeC::export_modules},
      {{"/em"}, true, StartupModeC::export_data},
      {{"/ea"}, true, StartupModeC::export_all},
      {{"/sd"}, true, StartupModeC::modules_from_files},
      {{"/sm"}, true, StartupModeC::data_from_files},
      {{"/sa"}, true, StartupModeC::all_from_files},
      {{"/SA"}, true, StartupModeC::all_from_files},
      {{"/eD"}, true, StartupModeC::export_modules},
      // Anything else on its own is ignored: the normal mode.
      {{"/xx"}, true, StartupModeC::normal},
      {{"sa"}, true, StartupModeC::normal},
      {{"/sa "}, true, StartupModeC::normal},
      {{"/s"}, true, StartupModeC::normal},
      {{"/sam"}, true, StartupModeC::normal},
      {{""}, true, StartupModeC::normal},
      // Two words are refused, even two valid switches.
      {{"/sa", "/sa"}, false, StartupModeC::normal},
      {{"a", "b"}, false, StartupModeC::normal},
      {{"/ed", "/em", "/ea"}, false, StartupModeC::normal},
  };
  for (const CommandLineCase& entry : cases) {
    // The program's name counts as an argument: no switch gives a count of 1, one switch 2, and
    // the refused rows 3 or more.
    std::vector<const char*> argv = {"demo"};
    argv.insert(argv.end(), entry.arguments.begin(), entry.arguments.end());
    // Starts on a mode other than normal, so a reader that left it untouched for an ignored word
    // would fail the comparison.
    StartupModeC mode = StartupModeC::export_all;
    const bool valid = read_command_line(static_cast<int>(argv.size()), argv.data(), mode);
    const std::string shown = entry.arguments.empty() ? "(none)" : entry.arguments[0];
    EXPECT_EQ(valid, entry.valid) << shown;
    if (entry.valid) {
      EXPECT_EQ(mode, entry.mode) << shown;
    }
  }
}

// Modules and data are two independent choices: each single mode turns on one and leaves the other
// off, and all_from_files turns on both. Exporting is separate from reading files.
TEST(DemoCommandLine, ModesSayWhereModulesAndDataComeFrom) {
  EXPECT_FALSE(takes_modules_from_files(StartupModeC::normal));
  EXPECT_FALSE(takes_data_from_files(StartupModeC::normal));
  EXPECT_TRUE(takes_modules_from_files(StartupModeC::modules_from_files));
  EXPECT_FALSE(takes_data_from_files(StartupModeC::modules_from_files));
  EXPECT_FALSE(takes_modules_from_files(StartupModeC::data_from_files));
  EXPECT_TRUE(takes_data_from_files(StartupModeC::data_from_files));
  EXPECT_TRUE(takes_modules_from_files(StartupModeC::all_from_files));
  EXPECT_TRUE(takes_data_from_files(StartupModeC::all_from_files));
  EXPECT_TRUE(is_export_mode(StartupModeC::export_all));
  EXPECT_FALSE(is_export_mode(StartupModeC::all_from_files));
}

TEST(DemoResolutions, NineEntriesThenTheFallback) {
  const std::pair<int, int> expected[] = {{400, 300},  {512, 384},  {640, 480},
                                          {800, 600},  {1024, 768}, {1152, 864},
                                          {1280, 960}, {1280, 1024}, {1600, 1200}};
  // The loop indexes expected by kResolutionCount, so a resolution added to the table needs a row
  // here too, in the same order.
  for (std::uint32_t i = 0; i < kResolutionCount; ++i) {
    const ScreenSizeC size = full_screen_size(i);
    EXPECT_EQ(size.width, expected[i].first) << i;
    EXPECT_EQ(size.height, expected[i].second) << i;
  }
  // 9 is the first index past the table, and 0xffffffff is what -1 becomes when unsigned. Such
  // indexes give 640 x 480 and do not read outside the table.
  for (std::uint32_t index : {9u, 100u, 0xffffffffu}) {
    EXPECT_EQ(full_screen_size(index).width, 640) << index;
    EXPECT_EQ(full_screen_size(index).height, 480) << index;
  }
  // Without any choice made, index 3 selects 800 x 600, in a window.
  EXPECT_EQ(SetupChoicesC{}.resolution_index, 3u);
  EXPECT_FALSE(SetupChoicesC{}.full_screen);
}

TEST(DemoExport, FilesGoToTheFolderOfTheProgramPath) {
  // The slash stays on the folder, so a file name can be appended directly. A path without a slash
  // gives an empty folder, which leaves such a name relative to the current directory.
  EXPECT_EQ(program_folder("/opt/kelp/demo"), "/opt/kelp/");
  EXPECT_EQ(program_folder("./demo"), "./");
  EXPECT_EQ(program_folder("demo"), "");
  EXPECT_EQ(program_folder(""), "");
  // For a program in the root the slash is the whole folder; dropping it would turn the root into
  // the current directory.
  EXPECT_EQ(program_folder("/demo"), "/");
}

TEST(DemoFatalText, FillsTheNameAndStaysWithinItsBuffer) {
  EXPECT_EQ(fatal_text("%s failed to be loaded.", "wzr.so"), "wzr.so failed to be loaded.");
  EXPECT_EQ(fatal_text("%s failed to be exported.", "music"), "music failed to be exported.");
  const std::string long_name(2000, 'x');
  // The 2000 letters are cut to 511 characters, which with the closing zero fill 512 bytes. The
  // rest of the message is lost, but nothing is written past the end.
  EXPECT_EQ(fatal_text("%s failed to be loaded.", long_name.c_str()).size(), 511u);
}

}  // namespace
