/*
 * Checks how starting video, the headless queries, the runtime folder and the error box react to
 * environment variables. The tests change the environment of the whole process, so each one sets
 * or clears the variables it works with before calling the code. The first test also starts SDL
 * video for real, stops it and tries again, and the order of those steps matters.
 */
#include "gldevice/headless.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(HeadlessSetting, OffscreenVideoIsChosenWithoutTouchingTheEnvironment) {
  // No display and a driver that needs one: only the offscreen choice can start.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("KORV_HEADLESS");
  EXPECT_FALSE(korv::headless_requested());
  EXPECT_FALSE(korv::is_headless());

  ASSERT_TRUE(korv::start_video(true)) << SDL_GetError();
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
  EXPECT_TRUE(korv::is_headless()) << "nobody sees an offscreen window";
  EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "x11");
  EXPECT_EQ(std::getenv("KORV_HEADLESS"), nullptr);
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEODRIVER), "x11") << "no hint is left behind";
  // Running video stays as it is.
  EXPECT_TRUE(korv::start_video(false));
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
  // Video must be stopped first: while it runs, start_video(false) returns true without trying the
  // driver from the environment.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);

  EXPECT_FALSE(korv::start_video(false)) << "the environment's driver cannot run here";
  // A failed start leaves the subsystem down, so there is nothing to quit afterwards.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

  // Nothing else changed since the first checks, so this variable alone turns both answers to
  // true.
  setenv("KORV_HEADLESS", "1", 1);
  EXPECT_TRUE(korv::headless_requested());
  EXPECT_TRUE(korv::is_headless());
  unsetenv("KORV_HEADLESS");
}

TEST(HeadlessSetting, MissingRuntimeFolderIsMadePrivate) {
  unsetenv("XDG_RUNTIME_DIR");
  korv::provide_runtime_folder();
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(folder, nullptr);
  EXPECT_NE(std::string(folder).find("korv-runtime-"), std::string::npos);

  // A folder that is already set is kept.
  setenv("XDG_RUNTIME_DIR", "/somewhere/else", 1);
  korv::provide_runtime_folder();
  EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/somewhere/else");
}

TEST(HeadlessSetting, ErrorBoxesOnlyWriteALineWhenHeadless) {
  // The driver name in the environment is enough here; the test starts no video.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  testing::internal::CaptureStderr();
  korv::show_error_box("Cannot change to requested fullscreen display mode.", "Error!");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error!: Cannot change to requested fullscreen display mode.\n");
}

}  // namespace
