/*
 * Turns PNG bytes in memory into top-down 8-bit RGBA rows. decode_dialog_picture checks the
 * signature, sets up libpng and owns all the buffers; decode runs the libpng calls. Any libpng
 * error goes through keep_error_text, which stores the message and jumps back into decode, so the
 * caller gets false, an empty picture and a reason.
 */
#include "player/dialog/dialog_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

struct MemoryReaderC {
  std::span<const std::byte> bytes;
  std::size_t position = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReaderC*>(png_get_io_ptr(png));
  // Subtracting keeps the test free of overflow, as position never passes the size. With 100 bytes
  // and position 96, a request for 8 exceeds the 4 left; png_error does not return.
  if (count > reader->bytes.size() - reader->position) {
    png_error(png, "the picture ends early");
  }
  std::memcpy(out, reader->bytes.data() + reader->position, count);
  reader->position += count;
}

// libpng requires an error handler not to return, hence the jump to decode's setjmp.
void keep_error_text(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message != nullptr ? message : "unknown PNG error";
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// libpng's state and the rows, kept out of the function that calls setjmp so that
// nothing with a destructor lives in its frame.
struct DecodeStateC {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // info is still null when png_create_info_struct failed, and then only the read structure is
  // freed.
  ~DecodeStateC() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

bool decode(DecodeStateC& state, MemoryReaderC& reader, DialogPictureC& picture,
            std::vector<png_bytep>& rows) {
  png_structp png = state.png;
  png_infop info = state.info;
  if (setjmp(png_jmpbuf(png)) != 0) {
    return false;
  }
  png_set_read_fn(png, &reader, read_from_memory);
  // Has to come before png_read_info, which checks the header's size against these limits.
  png_set_user_limits(png, kDialogPictureMaxSide, kDialogPictureMaxSide);
  // Text and other side chunks of a picture are never needed: cap what they may take.
  png_set_chunk_malloc_max(png, 1u << 20);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha byte to pixels without one, so every pixel takes four bytes.
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
    png_error(png, "unexpected row size after conversion to RGBA");
  }
  picture.width = static_cast<std::int32_t>(width);
  picture.height = static_cast<std::int32_t>(height);
  // With sides capped at 2048 this is at most 2048 * 2048 * 4 = 16777216 bytes.
  picture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = picture.rgba.data() + static_cast<std::size_t>(y) * width * 4;
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool decode_dialog_picture(std::span<const std::byte> bytes, DialogPictureC& picture,
                           std::string& error) {
  picture = DialogPictureC{};
  constexpr std::size_t kSignatureSize = 8;
  if (bytes.size() < kSignatureSize ||
      png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, kSignatureSize) != 0) {
    error = "not a PNG file";
    return false;
  }
  DecodeStateC state;
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, keep_error_text,
                                     ignore_warning);
  if (state.png == nullptr) {
    error = "cannot start the PNG decoder";
    return false;
  }
  state.info = png_create_info_struct(state.png);
  if (state.info == nullptr) {
    error = "cannot start the PNG decoder";
    return false;
  }
  MemoryReaderC reader{bytes, 0};
  std::vector<png_bytep> rows;
  if (!decode(state, reader, picture, rows)) {
    // A late error can leave the picture sized and partly filled, so it is emptied again.
    picture = DialogPictureC{};
    if (error.empty()) {
      error = "damaged PNG file";
    }
    return false;
  }
  return true;
}
