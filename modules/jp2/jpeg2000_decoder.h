// Decodes JPEG 2000 with openjpeg into 8-bit RGB or RGBA: JP2 files and raw code
// streams, 1 to 4 components of 1 to 16 bits, subsampled components, sYCC and CMYK.
// The declared size and components are checked before anything is decoded.
#pragma once

#include "modules/image_common/decoded_image.h"

bool decode_jpeg2000(std::span<const std::uint8_t> bytes, DecodedImageC& image,
                     std::string& error);
