/*
 * Turns a font request into display lists of glBitmap calls. build_lists resolves the request
 * through find_font to the carried bytes or a font file, opens it as a FreeType face and sets a
 * pixel size, then records one list per byte value: code_point maps the byte to Unicode and
 * compile_glyph renders it. The carried font is shared by the whole process, so it has to be set
 * before the lists that should use it are built. A GL context must be current during the build.
 */
#include "gldevice/bitmap_font.h"

#include "platform/opengl_functions.h"
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_log.h"

namespace {

constexpr double kDefaultPixelSize = 16.0;
// Larger glyphs are of no use as bitmap text and would only cost memory.
constexpr double kLargestPixelSize = 512.0;

// Windows-1252 between 0x80 and 0x9F; elsewhere the byte is its own code point.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The program's own font, valid while the program runs.
std::span<const std::uint8_t> carried_font;

// What find_font hands to build_lists. The path and index count only while carried is false.
struct FontFile {
  bool carried = false;  // the carried font, not path
  std::string path;
  int index = 0;
  double pixel_size = kDefaultPixelSize;
};

// An absolute path is accepted without a look at the disk, so a missing file shows only when
// build_lists opens it.
bool find_system_font(const std::string& name, FontFile& found) {
  if (name[0] == '/') {
    found.path = name;
    return true;
  }
  if (FcInit() == FcFalse) {
    return false;
  }
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (pattern == nullptr) {
    return false;
  }
  double size = 0.0;
  // Must come before the substitutions, which would otherwise derive a pixel size of their own.
  // Only pixelsize is looked at, so "Sans-12" also gets 16 pixels.
  if (FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &size) != FcResultMatch) {
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, kDefaultPixelSize);
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) {
    return false;
  }
  FcChar8* file = nullptr;
  const bool has_file = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (has_file) {
    // The string belongs to the match, so it is copied before the match is destroyed.
    found.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
    if (FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &size) == FcResultMatch) {
      found.pixel_size = size;
    }
  }
  FcPatternDestroy(match);
  return has_file;
}

bool find_font(const char* font, FontFile& found) {
  const bool named = font != nullptr && font[0] != '\0';
  if ((!named || !find_system_font(font, found)) && !carried_font.empty()) {
    // Back to the defaults: the carried font is drawn at 16 pixels, whatever size the name asked
    // for.
    found = FontFile();
    found.carried = true;
    return true;
  }
  return named || find_system_font("sans-serif", found);
}

struct LibraryDone {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Runs between glNewList and glEndList, so each glBitmap is recorded, not drawn. Recording copies
// the bits, which lets one rows buffer serve every glyph.
void compile_glyph(FT_Face face, std::uint32_t code, std::vector<GLubyte>& rows) {
  // Index 0 is the font's missing-glyph box; treating it as nothing keeps boxes out of the text.
  const FT_UInt glyph = code != 0 ? FT_Get_Char_Index(face, code) : 0;
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    return;  // an empty list: the character draws nothing and does not move
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // The advance is in 64ths of a pixel: 640 means 10 pixels.
  const auto advance = static_cast<GLfloat>(slot->advance.x) / 64.0f;
  if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_MONO ||
      bitmap.buffer == nullptr) {
    // A glyph without bits, such as the space, still has to move the raster position.
    glBitmap(0, 0, 0.0f, 0.0f, advance, 0.0f, nullptr);
    return;
  }
  // Bytes that hold pixels in a row: 10 pixels need 2. The pitch may be larger through padding,
  // which the copy drops.
  const unsigned stride = (bitmap.width + 7) / 8;
  const unsigned pitch = static_cast<unsigned>(std::abs(bitmap.pitch));
  if (pitch < stride) {
    glBitmap(0, 0, 0.0f, 0.0f, advance, 0.0f, nullptr);
    return;
  }
  rows.assign(static_cast<std::size_t>(stride) * bitmap.rows, 0);
  // FreeType's rows run top-down (for a positive pitch), glBitmap's bottom-up.
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    // With three rows and a positive pitch, r = 0 reads stored row 0 and writes output row 2. A
    // negative pitch means the rows are already stored bottom-up, so r = 0 reads row 2 and the
    // order stays.
    const unsigned source_row = bitmap.pitch > 0 ? r : bitmap.rows - 1 - r;
    const unsigned char* source = bitmap.buffer + static_cast<std::size_t>(source_row) * pitch;
    std::copy(source, source + stride,
              rows.data() + static_cast<std::size_t>(bitmap.rows - 1 - r) * stride);
  }
  // The origin is measured from the bitmap's lower left corner: 12 rows with a top of 9 give 3, so
  // three rows hang below the baseline.
  glBitmap(static_cast<GLsizei>(bitmap.width), static_cast<GLsizei>(bitmap.rows),
           static_cast<GLfloat>(-slot->bitmap_left),
           static_cast<GLfloat>(static_cast<int>(bitmap.rows) - slot->bitmap_top), advance, 0.0f,
           rows.data());
}

}  // namespace

// Lists already built keep their glyphs; the next build_lists sees the change.
void BitmapFontC::set_carried_font(std::span<const std::uint8_t> bytes) { carried_font = bytes; }

// 0x41 stays 0x41 and 0x80 becomes 0x20AC. An unassigned byte such as 0x81 gives 0, like a control
// code, and ends as an empty list.
std::uint32_t BitmapFontC::code_point(std::uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) {
    return 0;
  }
  if (byte >= 0x80 && byte < 0xA0) {
    return kWindows1252High[byte - 0x80];
  }
  return byte;
}

// Every step that can return false comes before the first glNewList, which is why a failure leaves
// the old lists intact.
bool BitmapFontC::build_lists(const char* font, std::uint32_t first_list) {
  FontFile file;
  if (!find_font(font, file)) {
    korv::debug_logf("create_font: no font found for \"%s\"\n", font != nullptr ? font : "");
    return false;
  }
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) {
    korv::debug_log("create_font: FreeType cannot start\n");
    return false;
  }
  std::unique_ptr<FT_LibraryRec_, LibraryDone> library(raw_library);
  FT_Face raw_face = nullptr;
  const FT_Error opened =
      file.carried ? FT_New_Memory_Face(library.get(), carried_font.data(),
                                        static_cast<FT_Long>(carried_font.size()), 0, &raw_face)
                   : FT_New_Face(library.get(), file.path.c_str(), file.index, &raw_face);
  if (opened != 0) {
    korv::debug_logf("create_font: no font found at %s\n", file.path.c_str());
    return false;
  }
  // Declared after library so that it is destroyed first: closing the library frees its faces too.
  std::unique_ptr<FT_FaceRec_, FaceDone> face(raw_face);
  // NaN would pass through clamp, so sizes that are not finite become 16 first. 0.3 becomes 1 and
  // 900 becomes 512.
  const double size = std::clamp(std::isfinite(file.pixel_size) ? file.pixel_size
                                                                 : kDefaultPixelSize,
                                 1.0, kLargestPixelSize);
  // A font with only fixed bitmap sizes may refuse the wanted one; its first size is then taken.
  if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(std::lround(size))) != 0 &&
      (face->num_fixed_sizes <= 0 || FT_Select_Size(face.get(), 0) != 0)) {
    korv::debug_logf("create_font: %s has no usable size\n", file.path.c_str());
    return false;
  }

  // These settings describe the rows compile_glyph packs: no padding, leftmost pixel in the
  // highest bit. With an alignment of 4, a 2-byte row would be read as 4. The push and pop give
  // the caller's settings back.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  std::vector<GLubyte> rows;
  for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(kBitmapFontListCount); ++c) {
    glNewList(first_list + c, GL_COMPILE);
    compile_glyph(face.get(), code_point(static_cast<std::uint8_t>(c)), rows);
    glEndList();
  }
  glPopClientAttrib();
  return true;
}
