// Bitmap text for the GUI drawing interface: renders the characters 0 to 254 of a
// font (the one the program carries, a system font found through fontconfig, or a font
// file given by its absolute path)
// with FreeType into 255 OpenGL display lists of glBitmap calls. Byte values follow
// the Windows-1252 code page, as documents' texts do.
#pragma once

#include <cstdint>
#include <span>

inline constexpr std::int32_t kBitmapFontListCount = 255;

// A font name such as "DejaVu Sans:pixelsize=16" or "/path/font.ttf"; null or empty
// means the default face at 16 pixels: the carried font when the program gave one
// (the player's bundle carries it), else the system's sans-serif. A named font that
// the system lacks is drawn with the carried font as well.
class BitmapFontC {
 public:
  // Fills the display lists first_list .. first_list + 254 (they must exist) with the
  // font's glyphs, replacing what they held. False, with the lists untouched, when
  // no font is found.
  static bool build_lists(const char* font, std::uint32_t first_list);

  // The bytes of a TrueType font that must stay valid while the program runs; empty
  // takes it back.
  static void set_carried_font(std::span<const std::uint8_t> bytes);

  // The Unicode code point a byte of text stands for (0 for the control codes).
  static std::uint32_t code_point(std::uint8_t byte);
};
