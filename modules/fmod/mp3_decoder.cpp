#include "modules/fmod/mp3_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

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

mpg123_ssize_t read_fd(void* handle, void* buffer, std::size_t size) {
  const int fd = *static_cast<int*>(handle);
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

off_t seek_fd(void* handle, off_t offset, int whence) {
  return ::lseek(*static_cast<int*>(handle), offset, whence);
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

Mp3DecoderC::Mp3DecoderC(int rate) : rate_(rate) { init_library_once(); }

Mp3DecoderC::~Mp3DecoderC() { close(); }

void Mp3DecoderC::close() {
  if (handle_ != nullptr) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
    handle_ = nullptr;
  }
  memory_.reset();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  length_ = 0;
  position_ = 0;
  finished_ = true;
}

int Mp3DecoderC::open_memory(std::vector<std::uint8_t> bytes) {
  close();
  memory_ = std::make_unique<MemorySourceS>();
  memory_->bytes = std::move(bytes);
  return open_source(memory_.get(), true);
}

int Mp3DecoderC::open_file(const char* path) {
  close();
  if (path == nullptr || path[0] == '\0') return FSOUND_ERR_FILE_NOTFOUND;
  // Non-blocking, so that a FIFO named as music cannot hang the open; it is refused below.
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    return (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) ? FSOUND_ERR_FILE_NOTFOUND
                                                                          : FSOUND_ERR_FILE_BAD;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? FSOUND_ERR_FILE_NOTFOUND : FSOUND_ERR_FILE_BAD;
    close();
    return error;
  }
  return open_source(&fd_, false);
}

int Mp3DecoderC::open_source(void* source, bool from_memory) {
  int error = MPG123_OK;
  handle_ = mpg123_new(nullptr, &error);
  if (handle_ == nullptr) {
    close();
    return FSOUND_ERR_MEMORY;
  }
  // Tags are skipped, not parsed: nothing of them is used, and a tag's claimed size
  // must not turn into an allocation.
  mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2 | MPG123_GAPLESS, 0.0);
  mpg123_param(handle_, MPG123_PREFRAMES, SEEK_PREROLL_FRAMES, 0.0);
  mpg123_format_none(handle_);
  if (mpg123_format(handle_, rate_, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) {
    close();
    return FSOUND_ERR_INVALID_PARAM;
  }
  const bool replaced = from_memory
      ? mpg123_replace_reader_handle(handle_, &MemorySourceS::read, &MemorySourceS::seek, nullptr) == MPG123_OK
      : mpg123_replace_reader_handle(handle_, &read_fd, &seek_fd, nullptr) == MPG123_OK;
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
