// The sound module's stream open on bytes held in memory (FSOUND_LOADMEMORY): the
// decoder's open, the stream with its decoding thread, some reading and a seek.
#include <memory>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "modules/fmod/mp3_decoder.h"
#include "modules/fmod/music_stream.h"

int fuzz_sound(const std::uint8_t* data, std::size_t size) {
  auto decoder = std::make_unique<Mp3DecoderC>(44100);
  if (decoder->open_memory(std::vector<std::uint8_t>(data, data + size)) != 0) {
    return 0;
  }
  int error = 0;
  std::unique_ptr<MusicStreamC> stream = MusicStreamC::open(std::move(decoder), error);
  if (stream == nullptr) {
    return 0;
  }
  std::vector<std::int16_t> buffer(2 * 4096);
  (void)stream->read(buffer.data(), 4096);
  stream->seek(stream->length() / 2);
  (void)stream->read(buffer.data(), 4096);
  stream->seek(stream->length() + 1000);
  (void)stream->read(buffer.data(), 4096);
  return 0;
}
