// The setup dialog's layout in pixels: its dialog-unit layout (266 x 132 units) at
// 1.5 pixels per horizontal unit and 1.75 per vertical unit, so that the picture's
// 267 x 114 units hold its 400 x 200 pixels. The list sits a little further right
// than its units say: "Fullscreen" in a 14-pixel sans-serif font needs the room.
#pragma once

#include <array>
#include <cstdint>

struct DialogRectC {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float center_x() const { return x + width / 2.0f; }
  float center_y() const { return y + height / 2.0f; }
};

inline constexpr int kDialogWidth = 400;
inline constexpr int kDialogHeight = 231;
inline constexpr DialogRectC kPictureRect{0, 0, 400, 200};
inline constexpr DialogRectC kCheckBoxPlace{4, 207, 86, 18};
inline constexpr DialogRectC kListPlace{95, 206, 86, 20};
inline constexpr DialogRectC kWwwButton{184, 203, 69, 25};
inline constexpr DialogRectC kPlayButton{256, 203, 69, 25};
inline constexpr DialogRectC kExitButton{328, 203, 69, 25};
// The loading window's progress bar, over the lower edge of the picture.
inline constexpr DialogRectC kProgressRect{8, 178, 384, 16};

inline constexpr std::array<const char*, 9> kResolutionNames = {
    "400 x 300",  "512 x 384",   "640 x 480",    "800 x 600",   "1024 x 768",
    "1152 x 864", "1280 x 960", "1280 x 1024", "1600 x 1200",
};

inline constexpr char kDialogTitle[] = "Kelp4";
// The production's web page, opened by "www".
inline constexpr char kWebPageAddress[] = "https://kelp4.example.org/";
