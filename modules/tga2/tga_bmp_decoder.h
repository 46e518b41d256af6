// Decodes TGA (uncompressed and run-length, true colour, grey and colour-mapped) and
// BMP files with stb_image into 8-bit RGB or RGBA, rows from the top. The size a file
// declares is checked, and weighed against the file's length, before pixels are
// allocated.
#pragma once

#include "modules/image_common/decoded_image.h"
#include "modules/image_common/image_format.h"

bool decode_tga_bmp(std::span<const std::uint8_t> bytes, DecodedImageC& image, std::string& error);

// "TGA Image" (0x3b7e52c1, 0x9d04a6f8), for .tga and .bmp files.
extern const ImageFormatC kTgaImageFormat;
