// The base of importers that produce images (PNG and JPEG files, a scene drawn into a
// texture). Effects that draw images call eval_state, then bind_image to make the
// image the device's current 2D texture. Operations continue ImportableBaseC's table
// from 35 in this fixed order.
#pragma once

#include <cstdint>

#include "animation/files/importable_base.h"

class DeviceObjectC;

// Bit 0 of get_image_flags: some pixels are not fully opaque.
inline constexpr std::uint32_t IMAGE_HAS_TRANSPARENCY = 1;

class ImageImportableC : public ImportableBaseC {
 public:
  ImageImportableC() = default;
  explicit ImageImportableC(RestorableC* origin) : ImportableBaseC(origin) {}

  SuperClassIdC get_super_class_id() override;

  // 35, 36: size of the image in pixels
  virtual float get_width() = 0;
  virtual float get_height() = 0;
  // 37-41: the decoded image in memory, for effects and tools that read pixels.
  // Importers that keep no pixels answer 0 (null) to all five.
  // 37: 3 (RGB) or 4 (RGBA) 8-bit channels per pixel
  virtual std::int32_t get_channel_count();
  // 38: bytes from one row of get_pixels to the next
  virtual std::int32_t get_row_bytes();
  // 39: rows from top to bottom
  virtual const void* get_pixels();
  // 40: frames in the file (1 for a still image)
  virtual std::int32_t get_frame_count();
  // 41: IMAGE_* bits
  virtual std::uint32_t get_image_flags();
  // 42: make the image the current 2D texture of the device's context; the caller
  // enables texturing. mode is passed on to the device (effects pass 40).
  virtual void bind_image(DeviceObjectC* device, std::int32_t mode) = 0;

 protected:
  ~ImageImportableC() override = default;
};
