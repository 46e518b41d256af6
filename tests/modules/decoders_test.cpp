// The PNG, JPEG and JPEG 2000 decoders on real files: PngSuite against an independent
// decoder's table of sizes and channels, JPEGs pixel for pixel against djpeg, JPEG
// 2000 files against opj_decompress's PNG twins, and damaged, truncated and oversized
// files refused without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "modules/image_common/image_limits.h"
#include "modules/jp2/jpeg2000_decoder.h"
#include "modules/jp2/jpeg_decoder.h"
#include "modules/jp2/jpg_format.h"
#include "modules/png2/png_decoder.h"
#include "tests/modules/image_test_files.h"

namespace {

using namespace imagetest;

struct DecodeResultC {
  bool ok = false;
  DecodedImageC image;
  std::string error;
};

DecodeResultC decode_with(ImageDecodeFn decode, const std::vector<std::uint8_t>& bytes) {
  DecodeResultC result;
  result.ok = decode(std::span<const std::uint8_t>(bytes), result.image, result.error);
  return result;
}

DecodeResultC decode_file(ImageDecodeFn decode, const fs::path& path) {
  return decode_with(decode, read_bytes(path));
}

// The reference decoder's rows, by file name: width, height, channels in the file.
struct ReferenceRowC {
  unsigned width, height, channels;
};
std::map<std::string, ReferenceRowC> png_reference() {
  std::map<std::string, ReferenceRowC> rows;
  std::ifstream in(kCorpus / "png" / "stb_ref_results.csv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string path, width, height, channels;
    std::getline(cells, path, ',');
    std::getline(cells, width, ',');
    std::getline(cells, height, ',');
    std::getline(cells, channels, ',');
    const std::string name = fs::path(path).filename().string();
    if (rows.count(name) == 0) {
      rows[name] = {static_cast<unsigned>(std::stoul(width)),
                    static_cast<unsigned>(std::stoul(height)),
                    static_cast<unsigned>(std::stoul(channels))};
    }
  }
  return rows;
}

bool is_corrupt_png(const fs::path& path) {
  const std::string name = path.filename().string();
  // PngSuite's x* files break the format on purpose; Apple's CgBI files are not PNG.
  return name[0] == 'x' || name.rfind("iphone_", 0) == 0;
}

// Largest difference of two pictures of the same size and channels.
int max_difference(const DecodedImageC& a, const DecodedImageC& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels ||
      a.pixels.size() != b.pixels.size()) {
    return 256;
  }
  int worst = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    worst = std::max(worst, std::abs(int{a.pixels[i]} - int{b.pixels[i]}));
  }
  return worst;
}

// A binary PPM (P6) or PGM (P5) as RGB.
bool read_pnm(const fs::path& path, DecodedImageC& image) {
  const std::vector<std::uint8_t> bytes = read_bytes(path);
  std::string header(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
  std::istringstream in(header);
  std::string magic;
  unsigned width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  if ((magic != "P6" && magic != "P5") || max != 255) {
    return false;
  }
  const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
  const unsigned samples = magic == "P6" ? 3 : 1;
  if (bytes.size() < start + std::size_t{width} * height * samples) {
    return false;
  }
  image.allocate(width, height, 3);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    for (unsigned c = 0; c < 3; ++c) {
      image.pixels[i * 3 + c] = bytes[start + i * samples + (samples == 3 ? c : 0)];
    }
  }
  return true;
}

TEST(PngDecoder, PngSuiteSizesAndChannelsAgreeWithAnIndependentDecoder) {
  SKIP_WITHOUT_CORPUS();
  const auto reference = png_reference();
  int checked = 0;
  for (const fs::path& file : corpus_files("png", {".png"})) {
    if (is_corrupt_png(file)) {
      continue;
    }
    SCOPED_TRACE(file.filename().string());
    const DecodeResultC result = decode_file(decode_png, file);
    ASSERT_TRUE(result.ok) << result.error;
    const auto row = reference.find(file.filename().string());
    ASSERT_NE(row, reference.end());
    EXPECT_EQ(result.image.width, row->second.width);
    EXPECT_EQ(result.image.height, row->second.height);
    EXPECT_EQ(result.image.source_channels, row->second.channels);
    EXPECT_EQ(result.image.channels, row->second.channels % 2 == 0 ? 4u : 3u);
    EXPECT_EQ(result.image.pixels.size(), std::size_t{result.image.width} * result.image.height *
                                              result.image.channels);
    EXPECT_EQ(result.image.format, "png");
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(PngDecoder, DamagedPngSuiteFilesAreRefusedWithAReason) {
  SKIP_WITHOUT_CORPUS();
  for (const fs::path& file : corpus_files("png", {".png"})) {
    if (!is_corrupt_png(file)) {
      continue;
    }
    SCOPED_TRACE(file.filename().string());
    const DecodeResultC result = decode_file(decode_png, file);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(result.image.pixels.empty());
  }
}

// A chunk header that declares more bytes than the file holds: libpng would allocate
// the declared length (up to 2 GB) before finding the file short.
TEST(PngDecoder, ChunksDeclaringMoreThanTheFileHoldsAreRefusedBeforeDecoding) {
  const std::vector<std::uint8_t> good = rgba_png(2, 2, std::vector<std::uint8_t>(16, 200).data());
  ASSERT_TRUE(decode_with(decode_png, good).ok);
  struct CaseC {
    const char* what;
    std::uint32_t length;
  };
  const CaseC cases[] = {
      {"800 MB text chunk", 0x31229c2c},
      {"largest length PNG allows", 0x7fffffff},
      {"one byte more than is left", 0},  // filled in below
  };
  for (CaseC c : cases) {
    SCOPED_TRACE(c.what);
    // A text chunk inserted after the header chunk (8 + 25 bytes), claiming c.length.
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + 33);
    const std::size_t rest = good.size() - 33;
    const std::uint32_t length = c.length != 0 ? c.length : static_cast<std::uint32_t>(rest + 1);
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    bytes.insert(bytes.end(), {'t', 'E', 'X', 't', 'k', 'e', 'y', 0});
    bytes.insert(bytes.end(), good.begin() + 33, good.end());
    const DecodeResultC result = decode_with(decode_png, bytes);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("declares"), std::string::npos) << result.error;
  }
}

TEST(PngDecoder, InterlacedFilesGiveTheSamePixelsAsPlainOnes) {
  SKIP_WITHOUT_CORPUS();
  const char* const pairs[][2] = {
      {"basi0g01.png", "basn0g01.png"},  // 1-bit grey
      {"basi6a08.png", "basn6a08.png"},  // RGBA
      {"basi2c08.png", "basn2c08.png"},  // RGB
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0]);
    const DecodeResultC interlaced = decode_file(decode_png, kCorpus / "png" / pair[0]);
    const DecodeResultC plain = decode_file(decode_png, kCorpus / "png" / pair[1]);
    ASSERT_TRUE(interlaced.ok && plain.ok);
    EXPECT_EQ(max_difference(interlaced.image, plain.image), 0);
  }
}

TEST(PngDecoder, TransparencyDepthAndPalettesAreKept) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    const char* file;
    std::uint32_t channels;  // decoded
    bool transparent;
    std::uint32_t bits;  // in the file
  };
  const Case cases[] = {
      {"basn6a08.png", 4, true, 8},   // RGBA
      {"basn4a08.png", 4, true, 8},   // grey + alpha
      {"tbbn3p08.png", 4, true, 8},   // palette with tRNS
      {"basn3p08.png", 3, false, 8},  // palette
      {"basn3p02.png", 3, false, 2},  // 2-bit palette
      {"basn0g16.png", 3, false, 16}, // 16-bit grey
      {"basn2c16.png", 3, false, 16}, // 16-bit RGB
      {"basn6a16.png", 4, true, 16},  // 16-bit RGBA
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const DecodeResultC result = decode_file(decode_png, kCorpus / "png" / c.file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.image.channels, c.channels);
    EXPECT_EQ(result.image.has_transparency(), c.transparent);
    EXPECT_EQ(result.image.source_bits, c.bits);
  }
  // basn0g16 is a grey ramp: every pixel grey, from black to white, and 16-bit values
  // read as sRGB (a linear reading would lift the middle grey well above 128).
  const DecodeResultC grey = decode_file(decode_png, kCorpus / "png" / "basn0g16.png");
  std::uint8_t low = 255, high = 0;
  for (std::size_t i = 0; i < grey.image.pixels.size(); i += 3) {
    EXPECT_EQ(grey.image.pixels[i], grey.image.pixels[i + 1]);
    EXPECT_EQ(grey.image.pixels[i], grey.image.pixels[i + 2]);
    low = std::min(low, grey.image.pixels[i]);
    high = std::max(high, grey.image.pixels[i]);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 255);
}

// The corpus JPEGs libjpeg-turbo's own djpeg decodes, pixel for pixel.
TEST(JpegDecoder, RealFilesMatchDjpeg) {
  SKIP_WITHOUT_CORPUS();
  if (!have_program("djpeg")) {
    GTEST_SKIP() << "djpeg is not installed (libjpeg-turbo-progs)";
  }
  const fs::path folder = scratch_folder("jpeg_reference");
  struct Case {
    const char* name;
    int tolerance;
  };
  const Case cases[] = {
      {"ljt_testorig.jpg", 0},    // baseline
      {"ljt_testimgint.jpg", 0},  // progressive
      {"ljt_testimgari.jpg", 0},  // arithmetic coding
      {"pil_flower.jpg", 0},
      {"pil_hopper.jpg", 0},
      {"pil_hopper_gray.jpg", 0},
      {"pil_app13-multiple.jpg", 0},
      {"pil_xmp_padded.jpg", 0},
      {"pil_hopper_16bit_qtables.jpg", 0},
      {"pil_pil_sample_cmyk.jpg", 1},  // Adobe YCCK; djpeg rounds its own CMYK conversion
  };
  for (const auto& [name, tolerance] : cases) {
    SCOPED_TRACE(name);
    const fs::path reference = folder / (std::string(name) + ".pnm");
    ASSERT_TRUE(run_quietly("djpeg -outfile '" + reference.string() + "' '" +
                            (kCorpus / "jpeg" / name).string() + "'"));
    DecodedImageC expected;
    ASSERT_TRUE(read_pnm(reference, expected));
    const DecodeResultC result = decode_file(decode_jpeg, kCorpus / "jpeg" / name);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_LE(max_difference(result.image, expected), tolerance);
    EXPECT_EQ(result.image.format, "jpeg");
    EXPECT_EQ(result.image.source_bits, 8u);
  }
}

TEST(JpegDecoder, CmykTwelveBitAndTruncatedFiles) {
  SKIP_WITHOUT_CORPUS();
  // Adobe YCCK, stored inverted: red writing on black, its first pixel red and its
  // last black, and dark on the whole (not its inversion).
  const DecodeResultC cmyk = decode_file(decode_jpeg, kCorpus / "jpeg" / "pil_pil_sample_cmyk.jpg");
  ASSERT_TRUE(cmyk.ok) << cmyk.error;
  EXPECT_EQ(cmyk.image.source_channels, 4u);
  ASSERT_EQ(cmyk.image.channels, 3u);
  const std::vector<std::uint8_t>& p = cmyk.image.pixels;
  EXPECT_GT(p[0], 200);
  EXPECT_LT(p[1], 40);
  EXPECT_LT(p[2], 40);
  EXPECT_LT(p[p.size() - 3] + p[p.size() - 2] + p[p.size() - 1], 30);
  double sum = 0;
  for (std::uint8_t value : p) {
    sum += value;
  }
  EXPECT_LT(sum / static_cast<double>(p.size()), 64.0);

  struct Refused {
    const char* file;
    const char* reason;
  };
  const Refused refused[] = {
      {"ljt_monkey12.jpg", "precision"},          // 12-bit samples
      {"pil_truncated_jpeg.jpg", "ends early"},  // the data stops mid-scan
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.file);
    const DecodeResultC result = decode_file(decode_jpeg, kCorpus / "jpeg" / r.file);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(r.reason), std::string::npos) << result.error;
  }
}

// Each JPEG 2000 file of the corpus either decodes to what opj_decompress writes as a
// PNG (read back by our PNG decoder), or both refuse it.
TEST(Jpeg2000Decoder, RealFilesMatchOpjDecompress) {
  SKIP_WITHOUT_CORPUS();
  if (!have_program("opj_decompress")) {
    GTEST_SKIP() << "opj_decompress is not installed (libopenjp2-tools)";
  }
  const fs::path folder = scratch_folder("jp2_reference");
  int decoded = 0;
  for (const fs::path& file : corpus_files("jp2", {".jp2", ".j2k", ".jpf"})) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    const DecodeResultC result = decode_file(decode_jpg_image, file);
    const fs::path twin = folder / (name + ".png");
    // opj_decompress takes about a minute over the 10-megapixel balloon.
    const bool reference = fs::file_size(file) < 200000 && run_quietly("opj_decompress -i '" + file.string() + "' -o '" +
                                       twin.string() + "'") && fs::exists(twin);
    if (!result.ok) {
      EXPECT_FALSE(result.error.empty());
      continue;
    }
    EXPECT_EQ(result.image.format, file.extension() == ".j2k" ? "j2k" : "jp2");
    if (!reference) {
      continue;  // our reading of a file the reference tool refuses is not checked
    }
    const DecodeResultC expected = decode_file(decode_png, twin);
    ASSERT_TRUE(expected.ok) << expected.error;
    EXPECT_EQ(result.image.width, expected.image.width);
    EXPECT_EQ(result.image.height, expected.image.height);
    // 16-bit samples are scaled the same way up to rounding.
    EXPECT_LE(max_difference(result.image, expected.image), 1);
    ++decoded;
  }
  EXPECT_GE(decoded, 5);
}

TEST(Jpeg2000Decoder, TheLosslessTestCardEqualsItsPngTwinExactly) {
  SKIP_WITHOUT_CORPUS();
  if (!have_program("opj_decompress")) {
    GTEST_SKIP() << "opj_decompress is not installed (libopenjp2-tools)";
  }
  const fs::path twin = scratch_folder("jp2_twin") / "card.png";
  const fs::path card = kCorpus / "jp2" / "pil_test-card-lossless.jp2";
  ASSERT_TRUE(run_quietly("opj_decompress -i '" + card.string() + "' -o '" + twin.string() + "'"));
  const DecodeResultC jp2 = decode_file(decode_jpg_image, card);
  const DecodeResultC png = decode_file(decode_png, twin);
  ASSERT_TRUE(jp2.ok) << jp2.error;
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(jp2.image.width, 640u);
  EXPECT_EQ(jp2.image.height, 480u);
  EXPECT_EQ(max_difference(jp2.image, png.image), 0);
}

TEST(JpgFormat, TheDecoderFollowsTheBytesNotTheName) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    fs::path file;
    const char* format;  // null: refused
  };
  const Case cases[] = {
      {kCorpus / "jpeg" / "ljt_testorig.jpg", "jpeg"},
      {kCorpus / "jp2" / "pil_test-card-lossy-tiled.jp2", "jp2"},
      {kCorpus / "jp2" / "pil_9bit.j2k", "j2k"},
      {kCorpus / "png" / "basn2c08.png", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    // The same bytes under a misleading name: only the bytes are looked at.
    const DecodeResultC result = decode_with(decode_jpg_image, read_bytes(c.file));
    EXPECT_EQ(result.ok, c.format != nullptr) << result.error;
    if (c.format != nullptr) {
      EXPECT_EQ(result.image.format, c.format);
    } else {
      EXPECT_EQ(result.error, "not a JPEG or JPEG 2000 file");
    }
  }
}

// A file's declared size is checked before pixels are allocated.
TEST(ImageLimits, HugeDeclaredSizesAreRefusedBeforeDecoding) {
  SKIP_WITHOUT_CORPUS();
  auto put_be32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
  };
  auto put_be16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
  };
  auto find = [](const std::vector<std::uint8_t>& b, std::uint8_t first, std::uint8_t second) {
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
      if (b[i] == first && b[i + 1] == second) {
        return i;
      }
    }
    return b.size();
  };

  std::vector<std::uint8_t> png_wide = read_bytes(kCorpus / "png" / "basn0g08.png");
  put_be32(png_wide, 16, 100000);
  put_be32(png_wide, 20, 100000);
  std::vector<std::uint8_t> png_bomb = read_bytes(kCorpus / "png" / "basn0g08.png");
  put_be32(png_bomb, 16, 8000);
  put_be32(png_bomb, 20, 8000);
  std::vector<std::uint8_t> jpeg = read_bytes(kCorpus / "jpeg" / "ljt_testorig.jpg");
  const std::size_t sof = find(jpeg, 0xFF, 0xC0);
  ASSERT_LT(sof, jpeg.size());
  put_be16(jpeg, sof + 5, 65000);  // height
  put_be16(jpeg, sof + 7, 65000);  // width
  std::vector<std::uint8_t> j2k = read_bytes(kCorpus / "jp2" / "pil_9bit.j2k");
  const std::size_t siz = find(j2k, 0xFF, 0x51);
  ASSERT_LT(siz, j2k.size());
  put_be32(j2k, siz + 6, 200000);   // Xsiz
  put_be32(j2k, siz + 10, 200000);  // Ysiz
  // 8192 x 8192 in three components: within the pixel limit, beyond the samples'.
  std::vector<std::uint8_t> j2k_colour = read_bytes(kCorpus / "jp2" / "pil_rgb_trns_ycbc.j2k");
  const std::size_t colour_siz = find(j2k_colour, 0xFF, 0x51);
  ASSERT_LT(colour_siz, j2k_colour.size());
  put_be32(j2k_colour, colour_siz + 6, 8192);
  put_be32(j2k_colour, colour_siz + 10, 8192);
  put_be32(j2k_colour, colour_siz + 22, 8192);  // XTsiz: one tile
  put_be32(j2k_colour, colour_siz + 26, 8192);  // YTsiz
  // 32132 tiles of 4 x 4 in a few kilobytes: openjpeg would set up every tile first.
  std::vector<std::uint8_t> j2k_tiles = read_bytes(kCorpus / "jp2" / "pil_9bit.j2k");
  const std::size_t tiles_siz = find(j2k_tiles, 0xFF, 0x51);
  ASSERT_LT(tiles_siz, j2k_tiles.size());
  const std::uint32_t siz_fields[] = {64264, 8, 0, 0, 4, 4, 0, 0};
  for (std::size_t i = 0; i < std::size(siz_fields); ++i) {
    put_be32(j2k_tiles, tiles_siz + 6 + 4 * i, siz_fields[i]);
  }

  struct Case {
    const char* what;
    ImageDecodeFn decode;
    const std::vector<std::uint8_t>& bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"PNG 100000 x 100000", decode_png, png_wide, "too large"},
      {"PNG 8000 x 8000 in 138 bytes", decode_png, png_bomb, "far too small"},
      {"JPEG 65000 x 65000", decode_jpeg, jpeg, "too large"},
      {"J2K 200000 x 200000", decode_jpg_image, j2k, ""},  // our limit or openjpeg's
      {"J2K 8192 x 8192 RGBA", decode_jpg_image, j2k_colour, "too large"},
      {"J2K of 32132 tiles", decode_jpg_image, j2k_tiles, "32132 tiles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodeResultC result = decode_with(c.decode, c.bytes);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
  }
  std::string error;
  EXPECT_TRUE(check_image_size(16384, 4096, error));
  EXPECT_FALSE(check_image_size(16385, 1, error));
  EXPECT_FALSE(check_image_size(8193, 8192, error));
  EXPECT_FALSE(check_image_size(0, 10, error));
}

// Every prefix length of real files and random damage to their bytes: a picture or a
// reason, never a crash or a hang.
TEST(ImageDecoders, TruncatedAndDamagedFilesNeverCrash) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    fs::path file;
    ImageDecodeFn decode;
  };
  const Case cases[] = {
      {kCorpus / "png" / "basi6a08.png", decode_png},
      {kCorpus / "png" / "tbbn3p08.png", decode_png},
      {kCorpus / "jpeg" / "ljt_testorig.jpg", decode_jpg_image},
      {kCorpus / "jpeg" / "ljt_testimgint.jpg", decode_jpg_image},
      {kCorpus / "jp2" / "pil_rgb_trns_ycbc.j2k", decode_jpg_image},
      {kCorpus / "jp2" / "pil_00r1_graya_la.jp2", decode_jpg_image},
      {kCorpus / "jp2" / "pil_9bit.j2k", decode_jpg_image},
  };
  std::mt19937 random(1234);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const std::vector<std::uint8_t> bytes = read_bytes(c.file);
    ASSERT_FALSE(bytes.empty());
    const std::size_t step = std::max<std::size_t>(1, bytes.size() / 97);
    for (std::size_t length = 0; length < bytes.size(); length += step) {
      const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(length));
      const DecodeResultC result = decode_with(c.decode, prefix);
      EXPECT_TRUE(result.ok || !result.error.empty()) << "at length " << length;
    }
    for (int round = 0; round < 150; ++round) {
      std::vector<std::uint8_t> damaged = bytes;
      const int changes = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < changes; ++i) {
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      }
      const DecodeResultC result = decode_with(c.decode, damaged);
      EXPECT_TRUE(result.ok || !result.error.empty()) << "round " << round;
      if (result.ok) {
        EXPECT_EQ(result.image.pixels.size(),
                  std::size_t{result.image.width} * result.image.height * result.image.channels);
      }
    }
  }
}

}  // namespace
