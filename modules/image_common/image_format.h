// What makes one image importer class: its identifier, its name and its decoder. The
// importer class and its descriptor are built from one of these.
#pragma once

#include "animation/plugin/class_id.h"
#include "modules/image_common/decoded_image.h"

struct ImageFormatC {
  std::uint32_t class_first;
  std::uint32_t class_second;
  const char* class_name;
  ImageDecodeFn decode;

  ClassIdentifierC get_class_id() const { return {class_first, class_second}; }
};

// The effect an editing host creates for an image file: "X-Image".
inline constexpr std::uint32_t kXImageClassFirst = 0x18da039d;
inline constexpr std::uint32_t kXImageClassSecond = 0xa74b471f;
