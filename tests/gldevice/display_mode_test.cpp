/*
 * Checks that choose_display_mode returns a mode of exactly the wanted depth that is at least as
 * wide and as high as asked. Among those that fit, the smallest area wins and equal sizes keep
 * list order. A table of wishes runs against one fixed list; an empty list is tried separately.
 */
#include "gldevice/display_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// As a display lists them: largest first, several refresh rates per size.
const std::vector<DisplayModeC> kModes = {
    {1920, 1080, 32, 60, 0}, {1280, 1024, 32, 75, 0}, {1280, 1024, 32, 60, 0},
    {1280, 720, 32, 60, 0},  {1024, 768, 32, 60, 0},  {800, 600, 32, 60, 0},
    {800, 600, 16, 60, 0},   {640, 480, 32, 60, 0},
};

struct ModeCase {
  const char* what;
  int width, height, depth;
  std::optional<DisplayModeC> expected;
};

TEST(DisplayModeChoice, FirstAscendingModeWithDepthAndRoom) {
  // 1000 x 700 fits both 1024 x 768 (786432 pixels) and 1280 x 720 (921600), so the former is
  // expected. A width of -1 becomes 4294967295 as unsigned, wider than every mode.
  const ModeCase cases[] = {
      {"exact size", 800, 600, 32, DisplayModeC{800, 600, 32, 60, 0}},
      {"depth must be equal", 800, 600, 16, DisplayModeC{800, 600, 16, 60, 0}},
      {"next size up", 900, 600, 32, DisplayModeC{1024, 768, 32, 60, 0}},
      {"smaller area comes first", 1000, 700, 32, DisplayModeC{1024, 768, 32, 60, 0}},
      {"wide wish needs a wide mode", 1200, 700, 32, DisplayModeC{1280, 720, 32, 60, 0}},
      {"equal sizes keep the display's order", 1100, 1000, 32,
       DisplayModeC{1280, 1024, 32, 75, 0}},
      {"zero size takes the smallest", 0, 0, 32, DisplayModeC{640, 480, 32, 60, 0}},
      {"no mode of that depth", 640, 480, 24, std::nullopt},
      {"larger than every mode", 2560, 1440, 32, std::nullopt},
      {"only one side fits", 2000, 600, 32, std::nullopt},
      {"negative sizes compare unsigned", -1, 480, 32, std::nullopt},
  };
  for (const ModeCase& c : cases) {
    // Names the failing row, since all rows share one expectation.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(choose_display_mode(kModes, c.width, c.height, c.depth), c.expected);
  }
}

TEST(DisplayModeChoice, EmptyListMatchesNothing) {
  EXPECT_FALSE(choose_display_mode({}, 640, 480, 32).has_value());
}

}  // namespace
