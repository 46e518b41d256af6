// Decodes JPEG files with libjpeg-turbo into 8-bit RGB: baseline, progressive,
// arithmetic-coded, greyscale, CMYK and YCCK. Files whose data ends early and
// progressive files of more than kMaxJpegScans scans are refused.
#pragma once

#include "modules/image_common/decoded_image.h"

inline constexpr int kMaxJpegScans = 1000;

bool decode_jpeg(std::span<const std::uint8_t> bytes, DecodedImageC& image, std::string& error);
