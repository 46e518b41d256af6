/*
 * Checks how a display mode is chosen for a wanted size and depth, and how that choice becomes a
 * plan for going full screen. Both functions take the mode list as an argument, so hand-written
 * lists are enough and no display or window is opened. The tests walk through tables of wishes and
 * expected results, and the trace names the row that fails. The plan builds on the choice: it
 * either changes the mode, covers the desktop as it is, or refuses.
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

// One wish and the mode it should give; nullopt means that no mode fits.
struct ModeCase {
  const char* what;
  int width, height, depth;
  std::optional<DisplayModeC> expected;
};

// A mode fits when its depth equals the wish and neither side is smaller. Among those that fit the
// smallest area wins, and modes of equal size keep their order in the list.
TEST(DisplayModeChoice, FirstAscendingModeWithDepthAndRoom) {
  // For 1000 x 700 both 1024 x 768 (786432 pixels) and 1280 x 720 (921600) fit, and the smaller
  // area wins. For 1200 x 700 the first is too narrow, so 1280 x 720 is taken. A width of -1 read
  // as unsigned is 4294967295, wider than every mode.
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
    SCOPED_TRACE(c.what);
    EXPECT_EQ(choose_display_mode(kModes, c.width, c.height, c.depth), c.expected);
  }
}

TEST(DisplayModeChoice, EmptyListMatchesNothing) {
  EXPECT_FALSE(choose_display_mode({}, 640, 480, 32).has_value());
}

// Refusal is only for a display that offers several sizes, none of which fits. With a single size,
// or no real one, the desktop is covered whatever the wish.
TEST(FullScreenPlan, ChangesTheModeOnlyWhereAnotherModeIsWanted) {
  const DisplayModeC desktop{1920, 1080, 32, 60, 0};
  // An X server without mode switching lists its one mode, the desktop's.
  const std::vector<DisplayModeC> only_desktop = {{1280, 800, 32, 0, 0}};
  const DisplayModeC fixed_desktop{1280, 800, 32, 0, 0};
  // The offscreen driver lists no mode of any size.
  const std::vector<DisplayModeC> no_real_mode = {{0, 0, 32, 0, 0}};
  // Each row carries its own mode list and desktop, since the plan depends on both. For 1600 x 900
  // the first fit is 1920 x 1080, which is the desktop's own mode, so nothing is changed.
  const struct {
    const char* what;
    std::vector<DisplayModeC> modes;
    DisplayModeC desktop;
    int width, height, depth;
    FullScreenWayC way;
    DisplayModeC mode;
  } cases[] = {
      {"a smaller mode is there", kModes, desktop, 800, 600, 32, FullScreenWayC::change_mode,
       {800, 600, 32, 60, 0}},
      {"the fitting mode is the desktop's", kModes, desktop, 1600, 900, 32,
       FullScreenWayC::cover_desktop, desktop},
      {"the desktop's size in another depth", kModes, {800, 600, 16, 60, 0}, 800, 600, 32,
       FullScreenWayC::change_mode, {800, 600, 32, 60, 0}},
      {"one mode only, larger than wanted", only_desktop, fixed_desktop, 800, 600, 32,
       FullScreenWayC::cover_desktop, fixed_desktop},
      // A display that cannot change its mode shows every wish on the desktop as it is.
      {"one mode only, smaller than wanted", only_desktop, fixed_desktop, 1600, 1200, 32,
       FullScreenWayC::cover_desktop, fixed_desktop},
      {"one mode only, of another depth", only_desktop, fixed_desktop, 800, 600, 16,
       FullScreenWayC::cover_desktop, fixed_desktop},
      {"the desktop's size at two refresh rates", {{1280, 800, 32, 60, 0}, {1280, 800, 32, 75, 0}},
       fixed_desktop, 1024, 768, 32, FullScreenWayC::cover_desktop, fixed_desktop},
      {"larger than every mode of a display that can change", kModes, desktop, 2560, 1440, 32,
       FullScreenWayC::refuse, {}},
      {"no mode of the wanted depth", kModes, desktop, 800, 600, 24, FullScreenWayC::refuse, {}},
      {"no real mode", no_real_mode, desktop, 800, 600, 32, FullScreenWayC::cover_desktop,
       desktop},
      {"no mode listed", {}, desktop, 800, 600, 32, FullScreenWayC::cover_desktop, desktop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FullScreenPlanC plan = plan_full_screen(c.modes, c.desktop, c.width, c.height, c.depth);
    EXPECT_EQ(plan.way, c.way);
    // Covering returns the desktop's mode itself, and a refusal returns an empty mode.
    EXPECT_EQ(plan.mode, c.mode);
  }
}

}  // namespace
