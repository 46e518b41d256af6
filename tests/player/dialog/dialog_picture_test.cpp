// The dialog pictures' decoder on PNG files of every kind and on damaged bytes: a bad
// file is refused with a reason, never a crash or a large allocation.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/dialog/dialog_picture.h"

namespace {

namespace fs = std::filesystem;

// Feeds PNG bytes to decode_dialog_picture and checks the RGBA pixels and sides it returns, or the
// reason it gives for refusing. The bytes come from three places: tiny images that encode makes in
// memory, the player's own pictures, and a folder of sample files that may be absent. Damaged
// input is made from a good encoded image by flipping bytes, cutting it short or rewriting its
// header with with_size, which relies on chunk_crc. All tests go through decode, and a refusal
// must leave the picture empty.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  // A file that cannot be opened yields an empty vector, not an error, so a wrong path shows up
  // later as a failed decode.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool decode(const std::vector<std::uint8_t>& bytes, DialogPictureC& picture, std::string& error) {
  return decode_dialog_picture(std::as_bytes(std::span(bytes)), picture, error);
}

// A 3 x 2 image in the given format, through libpng's simplified writer.
std::vector<std::uint8_t> encode(png_uint_32 format, const std::vector<std::uint8_t>& pixels,
                                 const std::vector<std::uint8_t>& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 2;
  image.format = format;
  // The colour map holds three bytes an entry, so the nine bytes used below give 3 entries;
  // without a map the count is 0.
  image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 3);
  png_alloc_size_t size = 0;
  // The first call has no buffer and only works out the size; the second writes into a buffer of
  // that size. A row stride of 0 lets libpng take rows as tightly packed, so pixels must hold
  // exactly six pixels: 18 bytes for RGB, 24 for RGBA, 6 for grey or indexes.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  // The second call stores the number of bytes really written in size, so nothing unused stays
  // after the end of the file.
  bytes.resize(size);
  return bytes;
}

// The CRC-32 of PNG chunks (polynomial 0xEDB88320).
std::uint32_t chunk_crc(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      // The subtraction gives a mask of all ones when the lowest bit is set and of zeros when it
      // is not, so the polynomial is applied only for a set bit, without a branch.
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

// Replaces the width and height in a PNG's header and mends the header's checksum.
std::vector<std::uint8_t> with_size(std::vector<std::uint8_t> bytes, std::uint32_t width,
                                    std::uint32_t height) {
  const auto put = [&](std::size_t at, std::uint32_t value) {
    // PNG numbers are big-endian: the shifts are 24, 16, 8 and 0, so 100000 becomes the bytes 00
    // 01 86 A0.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  // This must come after both sides are written, because the checksum covers them. It runs over 17
  // bytes from offset 12, the 4 of the chunk type and the 13 of the header data, and is stored
  // right behind them at 29.
  put(29, chunk_crc(bytes.data() + 12, 17));
  return bytes;
}

TEST(DialogPicture, EveryColourTypeBecomesRgba) {
  const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255,
                                         10, 20, 30, 40, 50, 60, 70, 80, 90};
  std::vector<std::uint8_t> rgba;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    // Alpha runs 0, 30, 60, 90, 120, 150. The first pixel is fully transparent red, so the
    // comparison also shows that colour is kept under zero alpha and not multiplied by it.
    rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], static_cast<std::uint8_t>(i * 10)});
  }
  const std::vector<std::uint8_t> grey = {0, 50, 100, 150, 200, 255};
  const std::vector<std::uint8_t> colormap = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  const std::vector<std::uint8_t> indexes = {0, 1, 2, 2, 1, 0};

  struct Case {
    const char* what;
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> expected;  // RGBA of the six pixels
  } cases[] = {
      {"RGB", encode(PNG_FORMAT_RGB, rgb), {}},
      {"RGBA", encode(PNG_FORMAT_RGBA, rgba), rgba},
      {"grey", encode(PNG_FORMAT_GRAY, grey), {}},
      {"palette", encode(PNG_FORMAT_RGB_COLORMAP, indexes, colormap), {}},
  };
  // The expected pixels are filled in by position, here and in the next two loops, so the order of
  // the rows in cases must not change. Formats without alpha are expected to come out opaque, with
  // 255.
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    cases[0].expected.insert(cases[0].expected.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  }
  for (const std::uint8_t g : grey) {
    cases[2].expected.insert(cases[2].expected.end(), {g, g, g, 255});
  }
  for (const std::uint8_t index : indexes) {
    // Each index picks three bytes of the map: index 2 starts at byte 6 and gives 0, 0, 255, which
    // is blue.
    cases[3].expected.insert(cases[3].expected.end(),
                             {colormap[index * 3], colormap[index * 3 + 1], colormap[index * 3 + 2], 255});
  }
  for (const Case& entry : cases) {
    DialogPictureC picture;
    std::string error;
    ASSERT_TRUE(decode(entry.png, picture, error)) << entry.what << ": " << error;
    EXPECT_EQ(picture.width, 3) << entry.what;
    EXPECT_EQ(picture.height, 2) << entry.what;
    EXPECT_EQ(picture.rgba, entry.expected) << entry.what;
  }
}

TEST(DialogPicture, DamagedBytesAreRefusedWithAReason) {
  const std::vector<std::uint8_t> good =
      encode(PNG_FORMAT_RGB, std::vector<std::uint8_t>(18, 128));
  std::vector<std::uint8_t> flipped = good;
  // The closing chunk takes the last 12 bytes and the data checksum the 4 before it, so 20 from
  // the end is still data.
  flipped[good.size() - 20] ^= 0x55;  // inside the image data: its checksum no longer fits
  std::vector<std::uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0};

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"signature only", {good.begin(), good.begin() + 8}},
      {"a JPEG", jpeg},
      {"data changed", flipped},
      // Sides beyond the limit are refused from the header, before any allocation.
      {"huge", with_size(good, 100000, 100000)},
      {"too wide", with_size(good, kDialogPictureMaxSide + 1, 1)},
      {"zero width", with_size(good, 0, 2)},
  };
  for (const Case& entry : cases) {
    DialogPictureC picture;
    // Every refusal has to keep the same contract: false, a reason in error, no pixels and a width
    // of 0.
    std::string error;
    EXPECT_FALSE(decode(entry.bytes, picture, error)) << entry.what;
    EXPECT_FALSE(error.empty()) << entry.what;
    EXPECT_TRUE(picture.rgba.empty()) << entry.what;
    EXPECT_EQ(picture.width, 0) << entry.what;
  }
  // Any one byte changed: decoded or refused, and a refused one leaves nothing behind.
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::vector<std::uint8_t> changed = good;
    // Flipping all eight bits guarantees a different value, whatever the byte was. Each round
    // starts from a fresh copy, so exactly one byte is wrong.
    changed[at] ^= 0xff;
    DialogPictureC picture;
    std::string error;
    if (!decode(changed, picture, error)) {
      EXPECT_TRUE(picture.rgba.empty()) << at;
      EXPECT_FALSE(error.empty()) << at;
    } else {
      // The header itself may be what changed, so the pixel count is checked against the sides
      // reported, not against 3 x 2. The cast makes the whole product size_t.
      EXPECT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.width) * picture.height * 4) << at;
    }
  }
  // Cut anywhere before its end, the file is refused.
  for (std::size_t length = 0; length + 12 < good.size(); ++length) {
    // The loop bound leaves out the 12-byte closing chunk, so even the longest piece lacks the
    // last byte of the data checksum.
    DialogPictureC picture;
    std::string error;
    EXPECT_FALSE(decode({good.begin(), good.begin() + static_cast<long>(length)}, picture, error))
        << length;
  }
}

TEST(DialogPicture, ThePlayersOwnPicturesAre400By200) {
  for (const char* name : {"setup.png", "loading.png"}) {
    DialogPictureC picture;
    std::string error;
    ASSERT_TRUE(decode(read_bytes(fs::path(KORV_SOURCE_DIR) / "content/dialog" / name), picture,
                       error))
        << name << ": " << error;
    EXPECT_EQ(picture.width, kDialogPictureWidth) << name;
    EXPECT_EQ(picture.height, kDialogPictureHeight) << name;
  }
}

// PngSuite: every valid file decodes, each interlaced one to the same pixels as its
// plain twin, and every corrupt one ("x" files) is refused.
TEST(DialogPicture, PngSuite) {
  const fs::path folder = fs::path(KORV_SOURCE_DIR) / "../shared/corpus/img/png";
  // The corpus lies outside the source folder, so a checkout without it skips the test instead of
  // failing.
  if (!fs::is_directory(folder)) {
    GTEST_SKIP() << "no corpus at " << folder;
  }
  int decoded = 0;
  int refused = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (entry.path().extension() != ".png" || name.rfind("iphone", 0) == 0) {
      continue;  // Apple's CgBI files are not PNG: whichever way, they must not crash
    }
    DialogPictureC picture;
    std::string error;
    const bool ok = decode(read_bytes(entry.path()), picture, error);
    if (name[0] == 'x') {
      EXPECT_FALSE(ok) << name;
      ++refused;
      continue;
    }
    ASSERT_TRUE(ok) << name << ": " << error;
    ++decoded;
    EXPECT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.width) * picture.height * 4)
        << name;
    if (name.rfind("basi", 0) == 0) {
      DialogPictureC plain;
      // Swaps the four-letter prefix and keeps the rest: basi0g01.png is compared with
      // basn0g01.png.
      const fs::path twin = folder / ("basn" + name.substr(4));
      // A twin that does not decode is passed over here, since it fails the test on its own turn
      // in the loop.
      if (fs::exists(twin) && decode(read_bytes(twin), plain, error)) {
        EXPECT_EQ(picture.rgba, plain.rgba) << name;
      }
    }
  }
  // Without these minimums an empty or half-filled folder would pass with nothing checked.
  EXPECT_GE(decoded, 20);
  EXPECT_GT(refused, 10);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("iphone", 0) == 0) {
      DialogPictureC picture;
      std::string error;
      // The result is ignored on purpose: either answer will do, as long as the call returns.
      decode(read_bytes(entry.path()), picture, error);
    }
  }
}

}  // namespace
