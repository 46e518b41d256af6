/*
 * Decodes a JPEG held in memory into 8-bit RGB rows through libjpeg's C interface. decode_jpeg
 * checks the first bytes, wires the callbacks into the error and progress structs and calls
 * run_decoder, which reads the header, checks the size and fills the image row by row. Fatal
 * errors leave libjpeg by longjmp to the setjmp in run_decoder, so the objects that own memory
 * live in its caller. decode_jpeg then destroys the decompressor on either outcome and picks one
 * error text.
 */
#include "modules/jp2/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "modules/image_common/image_limits.h"

namespace {

// libjpeg keeps whole-image buffers (progressive coefficients) within this much.
constexpr long kMaxJpegMemory = 1024L * 1024 * 1024;

// libjpeg's error manager, extended with where to jump back to on a fatal error.
struct JpegErrorC {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer is also ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool ended_early;
};

struct JpegProgressC {
  jpeg_progress_mgr manager;  // first
  JpegErrorC* error;
};

[[noreturn]] void on_error(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegErrorC*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

void on_message(j_common_ptr info, int level) {
  // Negative levels are warnings, after which libjpeg carries on: when the data runs out, its
  // memory source supplies a made-up end marker and the rest of the picture is filler. Trace
  // messages, at 0 and above, are dropped.
  if (level < 0) {
    auto* error = reinterpret_cast<JpegErrorC*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF) {
      error->ended_early = true;
    }
    ++info->err->num_warnings;
  }
}

// A crafted progressive file can make libjpeg take minutes over thousands of scans.
void on_progress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxJpegScans) {
    auto* progress = reinterpret_cast<JpegProgressC*>(info->progress);
    std::snprintf(progress->error->message, sizeof progress->error->message,
                  "more than %d scans", kMaxJpegScans);
    std::longjmp(progress->error->jump, 1);
  }
}

// Rounded product of two 0..255 values, scaled back to 0..255: 255 and 128 give (32640 + 127) /
// 255 = 128.
std::uint8_t mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// One row of CMYK (inverted, as Adobe writes it, when adobe) to RGB.
void cmyk_to_rgb(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, bool adobe) {
  for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
    // From here on 255 means no ink, so plain CMYK 0, 0, 0, 0 becomes four 255s and gives white,
    // while k = 0 gives black whatever the colour.
    const unsigned c = adobe ? in[0] : 255u - in[0];
    const unsigned m = adobe ? in[1] : 255u - in[1];
    const unsigned y = adobe ? in[2] : 255u - in[2];
    const unsigned k = adobe ? in[3] : 255u - in[3];
    out[0] = mul255(c, k);
    out[1] = mul255(m, k);
    out[2] = mul255(y, k);
  }
}

// The libjpeg part, kept free of objects with destructors: a fatal error jumps back
// into it from inside libjpeg.
bool run_decoder(jpeg_decompress_struct& info, JpegErrorC& error, JpegProgressC& progress,
                 std::span<const std::uint8_t> bytes, DecodedImageC& image,
                 std::vector<std::uint8_t>& row, std::string& size_error) {
  // A fatal error returns here a second time with 1, so this must come before the first libjpeg
  // call that can fail.
  if (setjmp(error.jump) != 0) {
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxJpegMemory;
  // Set after jpeg_create_decompress, which clears the struct except for a few fields such as err.
  info.progress = &progress.manager;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!check_image_size(info.image_width, info.image_height, size_error)) {
    return false;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but not into RGB, so cmyk_to_rgb does the last step.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  const std::uint32_t width = info.output_width;
  const std::uint32_t height = info.output_height;
  // The rows below are sized for exactly this width and component count; any other would overrun
  // them.
  if (width != info.image_width || height != info.image_height ||
      info.output_components != (cmyk ? 4 : 3)) {
    size_error = "the JPEG decoder gave an unexpected picture";
    return false;
  }
  image.allocate(width, height, 3);
  if (cmyk) {
    row.resize(static_cast<std::size_t>(width) * 4);
  }
  while (info.output_scanline < height) {
    const std::uint32_t y = info.output_scanline;
    JSAMPROW target = cmyk ? row.data() : image.pixels.data() + image.row_bytes() * y;
    if (jpeg_read_scanlines(&info, &target, 1) != 1) {
      size_error = "the JPEG data ends early";
      return false;
    }
    if (cmyk) {
      cmyk_to_rgb(row.data(), image.pixels.data() + image.row_bytes() * y, width,
                  info.saw_Adobe_marker != 0);
    }
  }
  // Reads on to the end marker, so it can still set ended_early after the last row.
  jpeg_finish_decompress(&info);
  image.source_channels = static_cast<std::uint32_t>(info.num_components);
  image.source_bits = static_cast<std::uint32_t>(info.data_precision);
  return true;
}

}  // namespace

bool decode_jpeg(std::span<const std::uint8_t> bytes, DecodedImageC& image, std::string& error) {
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
    error = "not a JPEG file";
    return false;
  }
  // Zeroed so that jpeg_destroy_decompress finds no memory manager and does nothing if creation
  // itself fails.
  jpeg_decompress_struct info{};
  JpegErrorC jpeg_error{};
  JpegProgressC progress{};
  std::vector<std::uint8_t> row;
  std::string size_error;
  info.err = jpeg_std_error(&jpeg_error.manager);
  jpeg_error.manager.error_exit = on_error;
  jpeg_error.manager.emit_message = on_message;
  progress.manager.progress_monitor = on_progress;
  progress.error = &jpeg_error;

  const bool decoded = run_decoder(info, jpeg_error, progress, bytes, image, row, size_error);
  jpeg_destroy_decompress(&info);
  // Also refuses a picture that reached its last row on filler. A size_error from run_decoder
  // takes precedence, then the early end, then libjpeg's own message.
  if (!decoded || jpeg_error.ended_early) {
    image.pixels.clear();
    error = !size_error.empty()      ? size_error
            : jpeg_error.ended_early ? std::string("the JPEG data ends early")
                                     : std::string("JPEG: ") + jpeg_error.message;
    return false;
  }
  image.format = "jpeg";
  return true;
}
