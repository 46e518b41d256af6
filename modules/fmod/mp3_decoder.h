// Decodes one MP3 stream with libmpg123 into interleaved 16-bit stereo frames at a fixed
// rate, from a memory block or a file. The bytes are untrusted: open_*() refuses input
// that holds no decodable audio, and decoding ends cleanly at damage it cannot resync
// over. Not thread safe: one thread at a time (MusicStreamC serialises its use).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct mpg123_handle_struct;

class Mp3DecoderC {
 public:
  static constexpr int CHANNELS = 2;

  explicit Mp3DecoderC(int rate);
  ~Mp3DecoderC();
  Mp3DecoderC(const Mp3DecoderC&) = delete;
  Mp3DecoderC& operator=(const Mp3DecoderC&) = delete;

  // Both return an FSoundErrorE code, 0 on success. The decoder keeps its own copy of
  // the bytes; a file is read while decoding. A file that is not a regular file (a
  // FIFO is refused without waiting) or is larger than music may be is refused.
  int open_memory(std::vector<std::uint8_t> bytes);
  int open_file(const char* path);

  int rate() const { return rate_; }
  // In frames (one sample per channel). Exact for streams with an encoder's gapless
  // tag; otherwise the whole frames counted by a scan of the stream.
  std::int64_t length() const { return length_; }
  // Frame index of the next frame read() returns.
  std::int64_t position() const { return position_; }
  bool finished() const { return finished_; }

  // Decodes up to max_frames frames into out (room for 2 * max_frames samples) and
  // returns the number written; 0 once the stream has ended or cannot go on.
  std::size_t read(std::int16_t* out, std::size_t max_frames);
  // Sample exact; the frame is clamped to [0, length]. False if the decoder cannot
  // get there (the stream then counts as finished).
  bool seek(std::int64_t frame);

 private:
  struct MemorySourceS;
  struct FileSourceS;
  int open_source(void* source, bool from_memory, bool ignore_info_frame);
  void close();

  int rate_;
  mpg123_handle_struct* handle_ = nullptr;
  std::unique_ptr<MemorySourceS> memory_;
  std::unique_ptr<FileSourceS> file_;
  std::int64_t length_ = 0;
  std::int64_t position_ = 0;
  bool finished_ = true;
};
