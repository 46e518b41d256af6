/*
 * The scan for see-through pixels, which stops at the first alpha below 255.
 */
#include "modules/image_common/decoded_image.h"

bool DecodedImageC::has_transparency() const {
  if (channels != 4) {
    return false;
  }
  for (std::size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] != 255) {
      return true;
    }
  }
  return false;
}
