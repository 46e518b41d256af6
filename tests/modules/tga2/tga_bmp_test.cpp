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

// A 24-bit BMP of rows given in file order, each padded to 4 bytes: bottom row first,
// or, when stored_height is negative (a top-down DIB), top row first.
Bytes bmp24(std::uint32_t width, std::int32_t stored_height, const Bytes& bgr_rows) {
  const std::uint32_t row = (width * 3 + 3) / 4 * 4;
  const std::uint32_t height =
      stored_height < 0 ? 0u - static_cast<std::uint32_t>(stored_height) : static_cast<std::uint32_t>(stored_height);
  Bytes b{'B', 'M'};
  le32(b, 54 + row * height);
  le32(b, 0);
  le32(b, 54);
  le32(b, 40);
  le32(b, width);
  le32(b, static_cast<std::uint32_t>(stored_height));
  le16(b, 1);
  le16(b, 24);
  le32(b, 0);
  le32(b, row * height);
  le32(b, 2835);
  le32(b, 2835);
  le32(b, 0);
  le32(b, 0);
  b.insert(b.end(), bgr_rows.begin(), bgr_rows.end());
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
  // The same picture stored top row first, as a negative height says.
  const Bytes top_down_bmp =
      bmp24(2, -2, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0});
  const Bytes top_down_one_row = bmp24(1, -1, {10, 20, 30, 0});
  const Case cases[] = {
      {"TGA true colour, rows from the bottom", bottom_up_bgr, 2, 2, 3, "tga",
       {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
      {"TGA with alpha, rows from the top", top_down_bgra, 2, 1, 4, "tga",
       {255, 0, 0, 128, 0, 255, 0, 255}},
      {"TGA grey, run-length", run_length, 4, 1, 3, "tga",
       {90, 90, 90, 90, 90, 90, 90, 90, 90, 200, 200, 200}},
      {"BMP 24 bits", bmp, 2, 2, 3, "bmp", {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
      {"BMP 24 bits, rows from the top", top_down_bmp, 2, 2, 3, "bmp",
       {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
      {"BMP of one top-down row", top_down_one_row, 1, 1, 3, "bmp", {30, 20, 10}},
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

TEST(TgaBmpDecoder, EachFormatRefusesInItsOwnName) {
  const Bytes good = bmp24(2, 2, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
  Bytes rle = good;
  rle[30] = 1;  // run-length compression, which the reader does not take
  Bytes no_planes = good;
  no_planes[26] = 0;
  Bytes odd_header = good;
  odd_header[14] = 44;  // no BMP header is 44 bytes long
  Bytes most_negative = good;
  most_negative[22] = 0;
  most_negative[23] = 0;
  most_negative[24] = 0;
  most_negative[25] = 0x80;  // height -2^31: no top-down picture of 2^31 rows
  Bytes negative_width = good;
  negative_width[18] = 0xFE;  // -2
  negative_width[19] = 0xFF;
  negative_width[20] = 0xFF;
  negative_width[21] = 0xFF;
  Bytes no_rows = good;
  no_rows[22] = 0;
  Bytes early_pixels = good;
  early_pixels[10] = 20;  // pixels said to start inside the 54-byte header
  // Colour-mapped type without a colour map.
  Bytes tga_no_map = tga_header(1, 2, 2, 8, 0);
  tga_no_map.resize(tga_no_map.size() + 4, 0);
  Bytes tga_short = tga_header(2, 2, 2, 24, 0);
  tga_short.resize(tga_short.size() + 5, 0);
  struct Case {
    const char* what;
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {"BMP, run-length", rle, "BMP: run-length compressed pixels, which this reader does not take"},
      {"BMP of no planes", no_planes, "BMP: the header is damaged"},
      {"BMP of an unknown header size", odd_header, "BMP: a header of a size no BMP version has"},
      {"BMP of the most negative height", most_negative,
       "BMP: the image is too large (2 x 2147483648; at most 16384 on a side and 67108864 "
       "pixels)"},
      {"BMP of negative width", negative_width, "BMP: the header gives a size of -2 x 2"},
      {"BMP of no rows", no_rows, "BMP: the image has no pixels (2 x 0)"},
      {"BMP whose pixels start inside its header", early_pixels,
       "BMP: the pixels are said to start inside the header"},
      {"TGA colour-mapped without a map", tga_no_map,
       "TGA: a header of a kind this reader does not take, or damaged"},
      {"TGA cut short", tga_short, "TGA: the file ends before its pixels do"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = decode(c.file);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, c.error);
  }
}

}  // namespace
