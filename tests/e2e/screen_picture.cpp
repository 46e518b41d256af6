/*
 * Connects to the named X display, copies its root window pixel by pixel into a plain
 * ScreenPictureC, and disconnects before returning.
 */
#include "tests/e2e/screen_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {

ScreenPictureC take_screen_picture(const std::string& display_name) {
  ScreenPictureC picture;
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) {
    return picture;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  // Without an image the picture keeps width 0, as for a display that did not open, and the
  // connection is still closed below.
  if (image != nullptr) {
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) *
                           static_cast<std::size_t>(picture.height));
    // A 24-bit TrueColor screen, as Xvfb's: the pixel value is 0xRRGGBB.
    for (int y = 0; y < picture.height; ++y) {
      // Row by row, x innermost, is the order at() indexes: with width 640, pixel (3, 2) lands at
      // 2 * 640 + 3 = 1283.
      for (int x = 0; x < picture.width; ++x) {
        picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return picture;
}

}  // namespace e2e
