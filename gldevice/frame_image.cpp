/*
 * Encodes an RGBA frame as PNG in memory; write_png then passes the finished bytes to a whole-file
 * write. libpng delivers its output piecewise through append_bytes, so a failed encode never
 * reaches the disk.
 */
#include "gldevice/frame_image.h"

#include <png.h>

#include <cstdint>
#include <vector>

#include "platform/output_file.h"

namespace {

void set_error(std::string* error, const std::string& text) {
  if (error != nullptr) {
    *error = text;
  }
}

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + size);
}

// Memory needs no flushing, but a null callback would make libpng use its default, which treats
// the io pointer as a FILE.
void no_flush(png_structp) {}

}  // namespace

bool FrameImageC::encode_png(std::vector<std::uint8_t>& bytes, std::string* error) const {
  // The row pointers below rely on this exact size: a 2x3 frame must hold 24 bytes. The sign test
  // comes first because a negative size would turn huge in the cast.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    set_error(error, "frame has no pixels");
    return false;
  }
  // A frame refused above leaves the caller's bytes alone; a later failure may leave partial
  // output.
  bytes.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    set_error(error, "out of memory");
    return false;
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  // libpng reports errors by longjmp; nothing with a destructor is created below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    set_error(error, "the picture could not be encoded");
    return false;
  }
  png_set_write_fn(png, &bytes, append_bytes, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Frames are written by the thousand; speed matters more than the last few bytes.
  png_set_compression_level(png, 3);
  for (std::int32_t y = 0; y < height; ++y) {
    // Rows are packed without padding: at width 2, row 1 starts at byte 8. libpng wants non-const
    // pointers but only reads them here.
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(rgba.data() + static_cast<std::size_t>(y) * width * 4);
  }
  png_set_rows(png, info, rows.data());
  // Writes everything from header to end, so rows and rgba must stay in place until it returns.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool FrameImageC::write_png(const std::string& path, std::string* error) const {
  std::vector<std::uint8_t> bytes;
  if (!encode_png(bytes, error)) {
    return false;
  }
  std::string write_error;
  if (!korv::write_file_whole(path, bytes, write_error)) {
    set_error(error, write_error);
    return false;
  }
  return true;
}
