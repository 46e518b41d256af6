#include "modules/fmod/mp3_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

#include "animation/sound/music_file.h"
#include "modules/fmod/fsound_error.h"

namespace {

constexpr std::size_t BYTES_PER_FRAME = Mp3DecoderC::CHANNELS * sizeof(std::int16_t);
// mpg123_read may report progress-free calls (a new format, a skipped frame); more than
// this many in a row means the stream cannot go on.
constexpr int MAX_IDLE_READS = 64;
// Frames decoded ahead of a seek target so that it comes out bit for bit as in a decode
// from the start: layer III frames borrow data from up to 511 bytes back (the bit
// reservoir), which at the lowest bitrates reaches back some 30 frames.
constexpr long SEEK_PREROLL_FRAMES = 32;

void init_library_once() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// How far into a stream the info frame is looked for: past any ID3v2 tag, which the
// decoder skips, such tags with pictures run to some hundred kilobytes.
constexpr std::size_t INFO_FRAME_SEARCH_BYTES = 1 << 20;

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// True when the stream's first Layer III frame holds a Xing or Info frame whose frame
// count the stream cannot possibly have (every frame takes at least its 4 header
// bytes). libmpg123's scan works through the frames such a count claims, which takes
// minutes for a count in the billions; the count is damage, and the stream is then
// counted by scanning its real frames instead. head holds the stream's first bytes.
bool info_frame_count_is_impossible(const std::uint8_t* head, std::size_t head_size,
                                    std::uint64_t stream_size) {
  for (std::size_t at = 0; at + 16 <= head_size; ++at) {
    const bool xing = std::memcmp(head + at, "Xing", 4) == 0;
    if (!xing && std::memcmp(head + at, "Info", 4) != 0) {
      continue;
    }
    // The tag follows the frame header (4 bytes), the CRC when present (2) and the side
    // information (9, 17 or 32 bytes): look for a Layer III header that far back.
    for (std::size_t gap : {13u, 21u, 36u, 15u, 23u, 38u}) {
      if (at < gap) {
        continue;
      }
      const std::uint8_t* header = head + at - gap;
      const bool layer3 = header[0] == 0xFF && (header[1] & 0xE0) == 0xE0 && (header[1] & 0x06) == 0x02;
      const std::uint32_t flags = read_be32(head + at + 4);
      if (layer3 && (flags & 1) != 0 && read_be32(head + at + 8) > stream_size / 4) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

struct Mp3DecoderC::MemorySourceS {
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;

  static mpg123_ssize_t read(void* handle, void* buffer, std::size_t size) {
    auto* self = static_cast<MemorySourceS*>(handle);
    if (self->pos >= self->bytes.size()) return 0;
    const std::size_t count = std::min(size, self->bytes.size() - self->pos);
    std::memcpy(buffer, self->bytes.data() + self->pos, count);
    self->pos += count;
    return static_cast<mpg123_ssize_t>(count);
  }

  static off_t seek(void* handle, off_t offset, int whence) {
    auto* self = static_cast<MemorySourceS*>(handle);
    off_t base = 0;
    switch (whence) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = static_cast<off_t>(self->pos); break;
      case SEEK_END: base = static_cast<off_t>(self->bytes.size()); break;
      default: errno = EINVAL; return -1;
    }
    // Positions past the end are allowed (reads there give nothing), as with a file.
    if ((offset > 0 && base > std::numeric_limits<off_t>::max() - offset) || base + offset < 0) {
      errno = EINVAL;
      return -1;
    }
    self->pos = static_cast<std::size_t>(base + offset);
    return base + offset;
  }
};

// A music file read at a position of its own, never past the size it had when opened.
struct Mp3DecoderC::FileSourceS {
  korv::RegularFileC file;
  std::uint64_t pos = 0;

  static mpg123_ssize_t read(void* handle, void* buffer, std::size_t size) {
    auto* self = static_cast<FileSourceS*>(handle);
    const std::int64_t got = self->file.read_at(self->pos, buffer, size);
    if (got > 0) self->pos += static_cast<std::uint64_t>(got);
    return static_cast<mpg123_ssize_t>(got);
  }

  static off_t seek(void* handle, off_t offset, int whence) {
    auto* self = static_cast<FileSourceS*>(handle);
    off_t base = 0;
    switch (whence) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = static_cast<off_t>(self->pos); break;
      case SEEK_END: base = static_cast<off_t>(self->file.size()); break;
      default: errno = EINVAL; return -1;
    }
    if ((offset > 0 && base > std::numeric_limits<off_t>::max() - offset) || base + offset < 0) {
      errno = EINVAL;
      return -1;
    }
    self->pos = static_cast<std::uint64_t>(base + offset);
    return base + offset;
  }
};

Mp3DecoderC::Mp3DecoderC(int rate) : rate_(rate) { init_library_once(); }

Mp3DecoderC::~Mp3DecoderC() { close(); }

void Mp3DecoderC::close() {
  if (handle_ != nullptr) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
    handle_ = nullptr;
  }
  memory_.reset();
  file_.reset();
  length_ = 0;
  position_ = 0;
  finished_ = true;
}

int Mp3DecoderC::open_memory(std::vector<std::uint8_t> bytes) {
  close();
  memory_ = std::make_unique<MemorySourceS>();
  memory_->bytes = std::move(bytes);
  const std::vector<std::uint8_t>& held = memory_->bytes;
  const bool ignore_info = info_frame_count_is_impossible(
      held.data(), std::min(held.size(), INFO_FRAME_SEARCH_BYTES), held.size());
  return open_source(memory_.get(), true, ignore_info);
}

int Mp3DecoderC::open_file(const char* path) {
  close();
  if (path == nullptr || path[0] == '\0') return FSOUND_ERR_FILE_NOTFOUND;
  file_ = std::make_unique<FileSourceS>();
  if (!file_->file.open(path, kMusicFileLimit)) {
    using FailureE = korv::RegularFileC::FailureE;
    const FailureE failure = file_->file.failure();
    close();
    return failure == FailureE::missing || failure == FailureE::folder ? FSOUND_ERR_FILE_NOTFOUND
                                                                        : FSOUND_ERR_FILE_BAD;
  }
  const std::uint64_t size = file_->file.size();
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, INFO_FRAME_SEARCH_BYTES)));
  const std::int64_t got = file_->file.read_at(0, head.data(), head.size());
  const bool ignore_info = info_frame_count_is_impossible(
      head.data(), got > 0 ? static_cast<std::size_t>(got) : 0, size);
  return open_source(file_.get(), false, ignore_info);
}

int Mp3DecoderC::open_source(void* source, bool from_memory, bool ignore_info_frame) {
  int error = MPG123_OK;
  handle_ = mpg123_new(nullptr, &error);
  if (handle_ == nullptr) {
    close();
    return FSOUND_ERR_MEMORY;
  }
  // Tags are skipped, not parsed: nothing of them is used, and a tag's claimed size
  // must not turn into an allocation.
  mpg123_param(handle_, MPG123_ADD_FLAGS,
               MPG123_QUIET | MPG123_SKIP_ID3V2 | MPG123_GAPLESS |
                   (ignore_info_frame ? MPG123_IGNORE_INFOFRAME : 0),
               0.0);
  mpg123_param(handle_, MPG123_PREFRAMES, SEEK_PREROLL_FRAMES, 0.0);
  mpg123_format_none(handle_);
  if (mpg123_format(handle_, rate_, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) {
    close();
    return FSOUND_ERR_INVALID_PARAM;
  }
  const bool replaced = from_memory
      ? mpg123_replace_reader_handle(handle_, &MemorySourceS::read, &MemorySourceS::seek, nullptr) == MPG123_OK
      : mpg123_replace_reader_handle(handle_, &FileSourceS::read, &FileSourceS::seek, nullptr) == MPG123_OK;
  if (!replaced || mpg123_open_handle(handle_, source) != MPG123_OK) {
    close();
    return FSOUND_ERR_FILE_FORMAT;
  }
  // The scan makes the length exact and builds the full seek index; it reads headers
  // only, so it stays cheap even for long streams.
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_scan(handle_) != MPG123_OK ||
      mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) {
    close();
    return FSOUND_ERR_FILE_FORMAT;
  }
  const off_t length = mpg123_length(handle_);
  if (length <= 0 || rate != rate_ || channels != CHANNELS || encoding != MPG123_ENC_SIGNED_16) {
    close();
    return FSOUND_ERR_FILE_FORMAT;
  }
  length_ = length;
  position_ = 0;
  finished_ = false;
  return FSOUND_ERR_NONE;
}

std::size_t Mp3DecoderC::read(std::int16_t* out, std::size_t max_frames) {
  if (handle_ == nullptr || finished_ || max_frames == 0) return 0;
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  std::size_t got = 0;
  for (int attempt = 0; attempt < MAX_IDLE_READS && got == 0; ++attempt) {
    const int status = mpg123_read(handle_, bytes, max_frames * BYTES_PER_FRAME, &got);
    if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;  // the end, or damage
  }
  if (got == 0) finished_ = true;
  const std::size_t frames = got / BYTES_PER_FRAME;
  position_ += static_cast<std::int64_t>(frames);
  return frames;
}

bool Mp3DecoderC::seek(std::int64_t frame) {
  if (handle_ == nullptr) return false;
  frame = std::clamp<std::int64_t>(frame, 0, length_);
  const off_t reached = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
  if (reached < 0) {
    finished_ = true;
    return false;
  }
  position_ = reached;
  finished_ = reached >= length_;
  return reached == frame;
}
