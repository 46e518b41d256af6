// The drawing modes' names reach users through the "Mode" attribute's labels (which
// project texts name modes by), korv view's status line and the WZR Player's page in
// docs/: the page must list the same names for the same stored values.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "wzr/effect/draw_mode.h"

namespace {

TEST(DrawModes, ThePlayersPageListsTheSameModes) {
  std::ifstream page(KORV_SOURCE_DIR "/docs/wzr-player.md");
  ASSERT_TRUE(page) << "docs/wzr-player.md";
  // Rows of the "Drawing modes" table: "| 3 VA Material | ... |".
  const std::regex row(R"(^\| (\d+) ([^|]+?) \|)");
  std::vector<std::string> listed;
  bool in_table = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind("## ", 0) == 0) {
      in_table = line == "## Drawing modes";
      continue;
    }
    std::smatch match;
    if (in_table && std::regex_search(line, match, row)) {
      EXPECT_EQ(std::stoi(match[1]), static_cast<int>(listed.size())) << line;
      listed.push_back(match[2]);
    }
  }
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(WZR_MODE_COUNT));
  for (std::int32_t i = 0; i < WZR_MODE_COUNT; ++i) {
    EXPECT_EQ(listed[static_cast<std::size_t>(i)], kWzrDrawModeNames[i]) << "mode " << i;
  }
}

}  // namespace
