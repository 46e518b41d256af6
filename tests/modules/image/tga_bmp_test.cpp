// TGA and BMP files as exporters and paint programs write them, decoded to the pixels
// they hold; damaged and hostile ones refused with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modules/tga2/tga_bmp_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void le16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void le32(Bytes& b, std::uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}

// An 18-byte TGA header; descriptor bit 5 set means rows from the top.
Bytes tga_header(std::uint8_t type, std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                 std::uint8_t descriptor) {
  Bytes b{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  le16(b, width);
  le16(b, height);
  b.push_back(bits);
  b.push_back(descriptor);
  return b;
}

// A 24-bit BMP of rows given bottom row first, each padded to 4 bytes.
Bytes bmp24(std::uint32_t width, std::uint32_t height, const Bytes& bgr_rows_bottom_up) {
  const std::uint32_t row = (width * 3 + 3) / 4 * 4;
  Bytes b{'B', 'M'};
  le32(b, 54 + row * height);
  le32(b, 0);
  le32(b, 54);
  le32(b, 40);
  le32(b, width);
  le32(b, height);
  le16(b, 1);
  le16(b, 24);
  le32(b, 0);
  le32(b, row * height);
  le32(b, 2835);
  le32(b, 2835);
  le32(b, 0);
  le32(b, 0);
  b.insert(b.end(), bgr_rows_bottom_up.begin(), bgr_rows_bottom_up.end());
  return b;
}

struct Decoded {
  bool ok;
  DecodedImageC image;
  std::string error;
};

Decoded decode(const Bytes& bytes) {
  Decoded d;
  d.ok = decode_tga_bmp(bytes, d.image, d.error);
  return d;
}

TEST(TgaBmpDecoder, FilesGiveTheirPixelsFromTheTop) {
  struct Case {
    const char* what;
    Bytes file;
    std::uint32_t width, height, channels;
    const char* format;
    Bytes pixels;  // rows from the top
  };
  // 2 x 2: red, green on the top row; blue, white below.
  Bytes bottom_up_bgr = tga_header(2, 2, 2, 24, 0);
  for (std::uint8_t v : {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}) {
    bottom_up_bgr.push_back(v);
  }
  Bytes top_down_bgra = tga_header(2, 2, 1, 32, 0x28);
  for (std::uint8_t v : {0, 0, 255, 128, 0, 255, 0, 255}) {
    top_down_bgra.push_back(v);
  }
  // Run-length: a run of three grey pixels, then one raw pixel.
  Bytes run_length = tga_header(11, 4, 1, 8, 0x20);
  for (std::uint8_t v : {0x82, 90, 0x00, 200}) {
    run_length.push_back(v);
  }
  // Rows padded to 4 bytes, bottom row first.
  const Bytes bmp = bmp24(2, 2, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0});
  const Case cases[] = {
      {"TGA true colour, rows from the bottom", bottom_up_bgr, 2, 2, 3, "tga",
       {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
      {"TGA with alpha, rows from the top", top_down_bgra, 2, 1, 4, "tga",
       {255, 0, 0, 128, 0, 255, 0, 255}},
      {"TGA grey, run-length", run_length, 4, 1, 3, "tga",
       {90, 90, 90, 90, 90, 90, 90, 90, 90, 200, 200, 200}},
      {"BMP 24 bits", bmp, 2, 2, 3, "bmp", {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = decode(c.file);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.image.width, c.width);
    EXPECT_EQ(d.image.height, c.height);
    EXPECT_EQ(d.image.channels, c.channels);
    EXPECT_EQ(d.image.format, c.format);
    EXPECT_EQ(d.image.pixels, c.pixels);
  }
}

TEST(TgaBmpDecoder, DamagedAndHostileFilesAreRefused) {
  Bytes truncated = tga_header(2, 64, 64, 24, 0);
  truncated.resize(truncated.size() + 100, 7);
  // A tiny run-length file that claims the largest picture the limits allow.
  Bytes bomb = tga_header(10, 8192, 8192, 24, 0);
  for (int i = 0; i < 16; ++i) {
    for (std::uint8_t v : {0xFF, 1, 2, 3}) {
      bomb.push_back(v);
    }
  }
  Bytes oversized = tga_header(2, 65535, 65535, 24, 0);
  Bytes bmp_lies = bmp24(2, 2, {1, 2, 3});
  bmp_lies[18] = 0xFF;  // width 255 with six bytes of pixels
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.resize(64, 0);
  Bytes bmp_cut = bmp24(3, 3, {1, 2, 3});
  bmp_cut.resize(27);  // ends inside the header, before its compression field
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"empty", {}},
      {"a PNG file", png},
      {"pixels cut short", truncated},
      {"run-length bomb", bomb},
      {"larger than the limits", oversized},
      {"BMP wider than its pixels", bmp_lies},
      {"BMP cut inside its header", bmp_cut},
      {"unknown TGA type", tga_header(7, 2, 2, 24, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = decode(c.file);
    EXPECT_FALSE(d.ok);
    EXPECT_FALSE(d.error.empty());
  }
}

}  // namespace
