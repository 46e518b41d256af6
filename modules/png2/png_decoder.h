// Decodes PNG files with libpng into 8-bit RGB or RGBA: every colour type and bit
// depth, palettes, tRNS, interlacing. The declared size is checked before pixels are
// allocated.
#pragma once

#include "modules/image_common/decoded_image.h"
#include "modules/image_common/image_format.h"

bool decode_png(std::span<const std::uint8_t> bytes, DecodedImageC& image, std::string& error);

// "PNG Image" (0x12c4aa04, 0xea423b32).
extern const ImageFormatC kPngImageFormat;
