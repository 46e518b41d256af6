// korv render inside the process: the offscreen device is a setting of the player it
// starts, so the run leaves the process environment exactly as it found it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/player_document.h"
#include "tools/korv/command.h"

extern char** environ;

namespace {

std::multiset<std::string> environment() {
  std::multiset<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    entries.insert(*entry);
  }
  return entries;
}

TEST(RenderCommand, DrawsOffscreenAndLeavesTheEnvironmentAlone) {
  // A video driver that cannot run here: frames come only when render picks the
  // offscreen one itself.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("KORV_HEADLESS");
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / ("render_command_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path document = folder / "small.dmo";
  {
    const std::vector<std::uint8_t> bytes =
        player_test::write_player_document(player_test::DocumentPlanC{});
    std::ofstream out(document, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const KorvCommandC* render = find_korv_command("render");
  ASSERT_NE(render, nullptr);
  CommandArgumentsC arguments;
  std::string error;
  ASSERT_TRUE(arguments.parse({document.string(), "--out", (folder / "frames").string(),
                               "--frames", "0,30"},
                              render->options, error))
      << error;

  const std::multiset<std::string> before = environment();
  EXPECT_EQ(render->run(arguments), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "frames" / "frame_000000.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "frames" / "frame_000030.png"));
  EXPECT_EQ(environment(), before);
  std::filesystem::remove_all(folder);
}

}  // namespace
