/*
 * Decodes a JPEG 2000 picture from memory, either a JP2 file or a bare codestream, into 8-bit
 * channels by way of openjpeg. decode_jpeg2000 recognises the signature, refuses a tile count the
 * data cannot hold, and checks the header before the costly decoding starts; convert then turns
 * the components into RGB, with alpha where there is one. openjpeg fetches its input through the
 * stream_ callbacks, which share one MemoryStreamC. A failure returns false with the reason in
 * error.
 */
#include "modules/jp2/jpeg2000_decoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "modules/image_common/image_limits.h"

namespace {

constexpr std::uint8_t kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                          0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::uint8_t kCodestreamSignature[] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr std::uint32_t kMaxSubsampling = 16;
// Also keeps the shifts in ComponentReaderC within an int.
constexpr std::uint32_t kMaxPrecision = 16;
// openjpeg holds every sample as 32 bits: at most 512 MB of samples for one picture.
constexpr std::uint64_t kMaxSamples = 2 * kMaxImagePixels;

// A read position over bytes owned by the caller. The position never passes the end; the callbacks
// rely on that when they subtract it from the size.
struct MemoryStreamC {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

// openjpeg takes -1, not 0, as the end of the data. A short read is allowed: with 10 bytes left, a
// request for 64 returns 10 and the next one returns -1.
OPJ_SIZE_T stream_read(void* buffer, OPJ_SIZE_T size, void* user) {
  auto* stream = static_cast<MemoryStreamC*>(user);
  const std::size_t left = stream->bytes.size() - stream->position;
  if (left == 0) {
    return static_cast<OPJ_SIZE_T>(-1);
  }
  const std::size_t count = std::min<std::size_t>(size, left);
  std::memcpy(buffer, stream->bytes.data() + stream->position, count);
  stream->position += count;
  return count;
}

// Returns the distance really moved, with its sign. At position 5 a skip of -8 stops at 0 and
// returns -5; with 3 bytes left a skip of 8 returns 3.
OPJ_OFF_T stream_skip(OPJ_OFF_T size, void* user) {
  auto* stream = static_cast<MemoryStreamC*>(user);
  if (size < 0) {
    const auto back = std::min<std::uint64_t>(static_cast<std::uint64_t>(-size), stream->position);
    stream->position -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  const std::size_t left = stream->bytes.size() - stream->position;
  const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), left);
  stream->position += count;
  return static_cast<OPJ_OFF_T>(count);
}

OPJ_BOOL stream_seek(OPJ_OFF_T offset, void* user) {
  auto* stream = static_cast<MemoryStreamC*>(user);
  // An offset equal to the size is accepted and means the end. A refused offset leaves the
  // position where it was.
  if (offset < 0 || static_cast<std::uint64_t>(offset) > stream->bytes.size()) {
    return OPJ_FALSE;
  }
  stream->position = static_cast<std::size_t>(offset);
  return OPJ_TRUE;
}

// Keeps the first message, since later ones tend to be consequences of it, and strips the line end
// so that the text fits inside another sentence.
void on_error(const char* message, void* user) {
  auto* first = static_cast<std::string*>(user);
  if (first->empty() && message != nullptr) {
    *first = message;
    while (!first->empty() && (first->back() == '\n' || first->back() == '\r')) {
      first->pop_back();
    }
  }
}

void on_quiet(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// A component's samples along one axis of the reference grid [low, high).
std::uint64_t component_extent(std::uint32_t low, std::uint32_t high, std::uint32_t step) {
  // Subtracts two divisions that round up: from 1 to 10 with step 2 this is 5 - 1 = 4, the grid
  // points 2, 4, 6 and 8. The sums are 64 bits wide so they cannot wrap near the top of the range.
  // The step must not be 0.
  return (std::uint64_t{high} + step - 1) / step - (std::uint64_t{low} + step - 1) / step;
}

// Checks what the header declares before any tile is decoded.
bool check_header(const opj_image_t& header, std::string& error) {
  if (header.x1 <= header.x0 || header.y1 <= header.y0) {
    error = "the JPEG 2000 image has no pixels";
    return false;
  }
  if (header.numcomps < 1 || header.numcomps > 4 || header.comps == nullptr) {
    error = "the JPEG 2000 image has " + std::to_string(header.numcomps) +
            " components (1 to 4 are read)";
    return false;
  }
  std::uint64_t samples = 0;
  for (std::uint32_t i = 0; i < header.numcomps; ++i) {
    const opj_image_comp_t& comp = header.comps[i];
    // Comes before component_extent, which divides by dx and dy.
    if (comp.dx < 1 || comp.dy < 1 || comp.dx > kMaxSubsampling || comp.dy > kMaxSubsampling) {
      error = "a JPEG 2000 component has an unusable subsampling";
      return false;
    }
    // openjpeg allocates every component at its own size.
    if (!check_image_size(component_extent(header.x0, header.x1, comp.dx),
                          component_extent(header.y0, header.y1, comp.dy), error)) {
      return false;
    }
    if (comp.prec < 1 || comp.prec > kMaxPrecision) {
      error = "a JPEG 2000 component has " + std::to_string(comp.prec) +
              " bits (1 to 16 are read)";
      return false;
    }
    samples += component_extent(header.x0, header.x1, comp.dx) *
               component_extent(header.y0, header.y1, comp.dy);
  }
  // Components that pass the size check one by one can still be too much together, so their sum
  // has its own limit.
  if (samples > kMaxSamples) {
    error = "the JPEG 2000 image is too large (" + std::to_string(samples) +
            " samples; at most " + std::to_string(kMaxSamples) + ")";
    return false;
  }
  return true;
}

// Reads four bytes, most significant first; the caller makes sure they exist. Widening before the
// shift keeps a high first byte out of an int's sign bit.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The codestream of a JP2 file: the contents of its first 'jp2c' box (empty when there
// is none).
std::span<const std::uint8_t> jp2_codestream(std::span<const std::uint8_t> file) {
  std::size_t at = 0;
  // A box starts with a 4-byte length and a 4-byte type. The subtraction cannot wrap, because at
  // moves by no more than what is left.
  while (file.size() - at >= 8) {
    std::uint64_t length = be32(file.data() + at);
    const bool codestream = std::memcmp(file.data() + at + 4, "jp2c", 4) == 0;
    std::size_t header = 8;
    // Length 1 means that the real length follows as 64 bits, which makes the box header 16 bytes
    // long.
    if (length == 1) {
      if (file.size() - at < 16) {
        break;
      }
      length = std::uint64_t{be32(file.data() + at + 8)} << 32 | be32(file.data() + at + 12);
      header = 16;
    } else if (length == 0) {
      length = file.size() - at;  // the last box runs to the end of the file
    }
    // A length shorter than its own header is malformed. Stopping here also guarantees that at
    // advances each round and that size - header cannot wrap.
    if (length < header) {
      break;
    }
    // A box that claims more than the file holds is cut to what is there: 1000 bytes declared with
    // 200 left gives 200.
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::uint64_t>(length, file.size() - at));
    if (codestream) {
      return file.subspan(at + header, size - header);
    }
    at += size;
  }
  return {};
}

// The number of tiles the codestream's SIZ marker declares (0 when it cannot be read;
// openjpeg then gives the reason). Each tile holds at least one tile-part, which takes
// at least 14 bytes (its SOT marker and SOD), so more tiles than the bytes can hold
// cannot be a real file; openjpeg would still set up every one of them, which takes
// seconds for the 65535 it accepts.
std::uint64_t declared_tiles(std::span<const std::uint8_t> codestream) {
  // SOC, SIZ, Lsiz, Rsiz, then Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz.
  if (codestream.size() < 40 || codestream[0] != 0xFF || codestream[1] != 0x4F ||
      codestream[2] != 0xFF || codestream[3] != 0x51) {
    return 0;
  }
  // The eight 32-bit fields start at byte 8 and end at byte 40, which the size test above covers.
  const std::uint8_t* siz = codestream.data() + 8;
  const std::uint32_t width = be32(siz), height = be32(siz + 4);
  const std::uint32_t tile_width = be32(siz + 16), tile_height = be32(siz + 20);
  const std::uint32_t tile_x = be32(siz + 24), tile_y = be32(siz + 28);
  // Rules out division by zero and keeps the unsigned subtractions below from wrapping.
  if (tile_width == 0 || tile_height == 0 || tile_x >= width || tile_y >= height) {
    return 0;
  }
  // Rounds up in both directions: 1000 by 600 with 256 by 256 tiles at the origin gives 4 x 3 =
  // 12.
  return (std::uint64_t{width - tile_x} + tile_width - 1) / tile_width *
         ((std::uint64_t{height - tile_y} + tile_height - 1) / tile_height);
}

constexpr std::size_t kMinTileBytes = 14;

// One component's sample at picture position (x, y), scaled to 8 bits.
class ComponentReaderC {
 public:
  // Signed samples are shifted up by half their range, so 8-bit values from -128 to 127 become 0
  // to 255. The reader keeps a reference to the component, so the decoded image has to outlive it,
  // and the precision must already be checked.
  ComponentReaderC(const opj_image_comp_t& comp, std::uint32_t width, std::uint32_t height)
      : comp_(comp), width_(width), height_(height) {
    offset_ = comp.sgnd != 0 ? (1 << (comp.prec - 1)) : 0;
    max_ = (1 << comp.prec) - 1;
  }

  std::uint8_t at(std::uint32_t x, std::uint32_t y) const {
    // Picks a sample by rounding down: for a component 50 wide in a picture 100 wide, x = 99 gives
    // 99 x 50 / 100 = 49, the last one. Any x below the width stays inside the row.
    const std::uint64_t cx = std::uint64_t{x} * comp_.w / width_;
    const std::uint64_t cy = std::uint64_t{y} * comp_.h / height_;
    int value = comp_.data[cy * comp_.w + cx] + offset_;
    // Lossy coding can overshoot the declared range.
    value = std::clamp(value, 0, max_);
    if (comp_.prec >= 8) {
      return static_cast<std::uint8_t>(value >> (comp_.prec - 8));
    }
    // Scales small depths with rounding so that the largest value reaches 255: a 2-bit sample of 1
    // gives (255 + 1) / 3 = 85, and 3 gives 255.
    return static_cast<std::uint8_t>((value * 255 + max_ / 2) / max_);
  }

 private:
  const opj_image_comp_t& comp_;
  std::uint32_t width_;
  std::uint32_t height_;
  int offset_ = 0;
  int max_ = 255;
};

// Adding 0.5 makes the truncating cast round. The clamp comes before the cast because converting
// an out-of-range float is undefined.
std::uint8_t clamp_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

bool convert(const opj_image_t& decoded, std::uint32_t width, std::uint32_t height,
             DecodedImageC& image, std::string& error) {
  const std::uint32_t count = decoded.numcomps;
  for (std::uint32_t i = 0; i < count; ++i) {
    const opj_image_comp_t& comp = decoded.comps[i];
    // Tests the decoded components themselves, not the header's promises, since
    // ComponentReaderC::at indexes by these sizes without checking. The first component has to
    // match the picture size worked out before decoding.
    if (comp.data == nullptr || comp.w == 0 || comp.h == 0 || comp.w > kMaxImageSide ||
        comp.h > kMaxImageSide || comp.prec < 1 || comp.prec > kMaxPrecision ||
        (i == 0 && (comp.w != width || comp.h != height))) {
      error = "the JPEG 2000 data does not decode";
      return false;
    }
  }
  const bool cmyk = decoded.color_space == OPJ_CLRSPC_CMYK && count == 4;
  const bool ycc = (decoded.color_space == OPJ_CLRSPC_SYCC ||
                    decoded.color_space == OPJ_CLRSPC_EYCC) && count >= 3;
  const bool grey = count <= 2;
  // The last component is alpha when there are two, or four that are not CMYK; this includes
  // four-component YCC.
  const bool alpha = count == 2 || (count == 4 && !cmyk);
  image.allocate(width, height, alpha ? 4 : 3);
  std::vector<ComponentReaderC> readers;
  for (std::uint32_t i = 0; i < count; ++i) {
    readers.emplace_back(decoded.comps[i], width, height);
  }
  std::uint8_t* out = image.pixels.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x, out += image.channels) {
      if (grey) {
        out[0] = out[1] = out[2] = readers[0].at(x, y);
      } else if (cmyk) {
        // Inverts the inks and multiplies: C = 55 and K = 155 give 200 x 100, and (20000 + 127) /
        // 255 = 78. Adding 127 rounds to nearest.
        const unsigned k = 255u - readers[3].at(x, y);
        for (int c = 0; c < 3; ++c) {
          out[c] = static_cast<std::uint8_t>(((255u - readers[c].at(x, y)) * k + 127) / 255);
        }
      } else if (ycc) {
        const float luma = readers[0].at(x, y);
        // Chroma is centred on 128, so 128 in both leaves plain grey. With luma 100 and cr 178,
        // red is 100 + 1.402 x 50 = 170.
        const float cb = readers[1].at(x, y) - 128.0f;
        const float cr = readers[2].at(x, y) - 128.0f;
        out[0] = clamp_byte(luma + 1.402f * cr);
        out[1] = clamp_byte(luma - 0.344136f * cb - 0.714136f * cr);
        out[2] = clamp_byte(luma + 1.772f * cb);
      } else {
        out[0] = readers[0].at(x, y);
        out[1] = readers[1].at(x, y);
        out[2] = readers[2].at(x, y);
      }
      if (alpha) {
        out[3] = readers[count - 1].at(x, y);
      }
    }
  }
  // Describes the source, not the output: a 16-bit grey picture reports 1 channel and 16 bits,
  // although its pixels are three 8-bit channels.
  image.source_channels = cmyk ? 4 : count;
  image.source_bits = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    image.source_bits = std::max(image.source_bits, decoded.comps[i].prec);
  }
  return true;
}

}  // namespace

bool decode_jpeg2000(std::span<const std::uint8_t> bytes, DecodedImageC& image,
                     std::string& error) {
  const bool jp2 = bytes.size() >= sizeof kJp2Signature &&
                   std::memcmp(bytes.data(), kJp2Signature, sizeof kJp2Signature) == 0;
  const bool codestream =
      bytes.size() >= sizeof kCodestreamSignature &&
      std::memcmp(bytes.data(), kCodestreamSignature, sizeof kCodestreamSignature) == 0;
  if (!jp2 && !codestream) {
    error = "not a JPEG 2000 file";
    return false;
  }
  const std::span<const std::uint8_t> codestream_bytes = jp2 ? jp2_codestream(bytes) : bytes;
  const std::uint64_t tiles = declared_tiles(codestream_bytes);
  // A count of 0 or 1 passes. Otherwise 1400 bytes, for example, allow at most 100 tiles.
  if (tiles > 1 && tiles > codestream_bytes.size() / kMinTileBytes) {
    error = "the JPEG 2000 image declares " + std::to_string(tiles) + " tiles, more than its " +
            std::to_string(codestream_bytes.size()) + " bytes can hold";
    return false;
  }
  // openjpeg gets the whole input, boxes included, because its JP2 codec parses them itself;
  // codestream_bytes serves just the tile check.
  MemoryStreamC memory{bytes, 0};
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(
      opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(
      opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (stream == nullptr || codec == nullptr) {
    error = "the JPEG 2000 decoder cannot start";
    return false;
  }
  opj_stream_set_user_data(stream.get(), &memory, nullptr);
  opj_stream_set_user_data_length(stream.get(), bytes.size());
  opj_stream_set_read_function(stream.get(), stream_read);
  opj_stream_set_skip_function(stream.get(), stream_skip);
  opj_stream_set_seek_function(stream.get(), stream_seek);

  std::string message;
  opj_set_error_handler(codec.get(), on_error, &message);
  opj_set_warning_handler(codec.get(), on_quiet, nullptr);
  opj_set_info_handler(codec.get(), on_quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) {
    error = "the JPEG 2000 decoder cannot start";
    return false;
  }
  // Adds openjpeg's own message when there is one and returns false, so a caller can return its
  // result directly.
  auto failed = [&](const char* what) {
    error = std::string(what) + (message.empty() ? "" : " (" + message + ")");
    image.pixels.clear();
    return false;
  };
  opj_image_t* raw_image = nullptr;
  const bool header_read = opj_read_header(stream.get(), codec.get(), &raw_image) != 0;
  // Takes ownership before the result is tested, so an image left behind by a failed header read
  // is freed too.
  std::unique_ptr<opj_image_t, ImageDeleter> decoded(raw_image);
  if (!header_read || decoded == nullptr) {
    return failed("the JPEG 2000 header does not read");
  }
  if (!check_header(*decoded, error)) {
    return false;
  }
  // The picture has the first component's size (a grey image subsampled on the grid
  // is as large as its samples); other components are scaled to it.
  const auto width = static_cast<std::uint32_t>(
      component_extent(decoded->x0, decoded->x1, decoded->comps[0].dx));
  const auto height = static_cast<std::uint32_t>(
      component_extent(decoded->y0, decoded->y1, decoded->comps[0].dy));
  if (!opj_decode(codec.get(), stream.get(), decoded.get()) ||
      !opj_end_decompress(codec.get(), stream.get())) {
    return failed("the JPEG 2000 data does not decode");
  }
  // The component count is tested again because applying a JP2 palette during decoding can change
  // it. If that test fails, convert has not run and error may still be empty.
  if (decoded->numcomps < 1 || decoded->numcomps > 4 || !convert(*decoded, width, height, image, error)) {
    if (error.empty()) {
      error = "the JPEG 2000 data does not decode";
    }
    image.pixels.clear();
    return false;
  }
  image.format = jp2 ? "jp2" : "j2k";
  return true;
}
