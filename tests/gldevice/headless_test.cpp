#include "gldevice/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(HeadlessSetting, KorvHeadlessSelectsTheOffscreenDriver) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("KORV_HEADLESS");
  korv::apply_headless_environment();
  EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "x11") << "left alone without KORV_HEADLESS";
  EXPECT_FALSE(korv::is_headless());

  setenv("KORV_HEADLESS", "1", 1);
  korv::apply_headless_environment();
  EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "offscreen");
  EXPECT_TRUE(korv::is_headless());
}

TEST(HeadlessSetting, MissingRuntimeFolderIsMadePrivate) {
  unsetenv("XDG_RUNTIME_DIR");
  korv::apply_headless_environment();
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(folder, nullptr);
  EXPECT_NE(std::string(folder).find("korv-runtime-"), std::string::npos);

  // A folder that is already set is kept.
  setenv("XDG_RUNTIME_DIR", "/somewhere/else", 1);
  korv::apply_headless_environment();
  EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/somewhere/else");
}

TEST(HeadlessSetting, ErrorBoxesOnlyWriteALineWhenHeadless) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  testing::internal::CaptureStderr();
  korv::show_error_box("Cannot change to requested fullscreen display mode.", "Error!");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error!: Cannot change to requested fullscreen display mode.\n");
}

}  // namespace
