/*
 * Accepts or refuses a declared picture size, with the reason as text.
 */
#include "modules/image_common/image_limits.h"

bool check_image_size(std::uint64_t width, std::uint64_t height, std::string& error) {
  if (width == 0 || height == 0) {
    error = "the image has no pixels (" + std::to_string(width) + " x " +
            std::to_string(height) + ")";
    return false;
  }
  // The sides are tested first, so the product stays small. 16384 x 4096 is exactly 67108864
  // pixels and passes; 16384 x 4097 does not.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
    error = "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) +
            "; at most " + std::to_string(kMaxImageSide) + " on a side and " +
            std::to_string(kMaxImagePixels) + " pixels)";
    return false;
  }
  return true;
}
