// A device window on a real X server with no window manager, where SDL's idea of a
// window's size and the server's part ways: asked for full screen, SDL counts the
// window as the screen's size while nobody resizes it. The letterbox must follow the
// window the server has, or the picture is cut off.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/x_server.h"
#include "tests/support/gl_test_support.h"

namespace {

TEST(DeviceOnX, LetterboxFollowsTheWindowTheServerHasNotSdlsFigure) {
  e2e::XServerC server("1280x800x24");
  if (server.display().empty()) {
    GTEST_SKIP() << "no X server: " << server.why_not();
  }
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", server.display().c_str(), 1);
  gltest::use_headless_drivers();
  {
    auto group = std::make_shared<OpenGLDeviceGroupC>();
    ModulePtr<OpenGLDeviceC> device(new OpenGLDeviceC());
    device->set_device_group(group);
    device->get_viewport()->set_layout(gltest::kReferenceLayout);
    device->get_viewport()->set_reference_layout(gltest::kReferenceLayout);
    ASSERT_TRUE(device->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_TOP_LEVEL, 400, 300, 0,
                                    nullptr))
        << SDL_GetError();
    auto* window = static_cast<SDL_Window*>(device->get_hwnd());
    ASSERT_EQ(SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP), 0) << SDL_GetError();
    int sdl_width = 0;
    int sdl_height = 0;
    SDL_GL_GetDrawableSize(window, &sdl_width, &sdl_height);
    // What makes the case: SDL believes the window covers the screen.
    ASSERT_EQ(sdl_width, 1280);
    ASSERT_EQ(sdl_height, 800);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      OpenGLDeviceC::dispatch_event(event);
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    device->get_drawable_size(width, height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(device->get_viewport()->get_width(), 400);
    EXPECT_EQ(device->get_viewport()->get_height(), 300);
    // A 4:3 window over a 4:3 layout: no margin (1280 x 800 would have given 64 units).
    const Box2C& layout = device->get_viewport()->get_layout();
    EXPECT_EQ(layout.min.x, 0.0f);
    EXPECT_EQ(layout.max.x, 640.0f);
    EXPECT_EQ(layout.min.y, 0.0f);
    EXPECT_EQ(layout.max.y, 480.0f);
  }
  // SDL lets go of the display before the server ends.
  SDL_Quit();
}

}  // namespace
