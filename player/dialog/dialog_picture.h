// The pictures of the setup dialog and the loading window: PNG files carried in the
// player's resource bundle (type "PNG", names "setup" and "loading"; 400 x 200 pixels
// by design, other sizes are scaled into the picture's place). Decoded here from
// untrusted bytes; korv pack uses the same check before it packs one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The size the dialog's picture place has.
inline constexpr std::int32_t kDialogPictureWidth = 400;
inline constexpr std::int32_t kDialogPictureHeight = 200;
// Sides larger than this are refused before anything is allocated.
inline constexpr std::uint32_t kDialogPictureMaxSide = 2048;

struct DialogPictureC {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top-down
};

// Decodes a PNG image of any colour type and depth into 8-bit RGBA. On failure the
// picture is left empty and error says why.
bool decode_dialog_picture(std::span<const std::byte> bytes, DialogPictureC& picture,
                           std::string& error);
