// Files the sound tests play: the committed fixture and, when present, the shared
// corpus of real MP3 files (tests that need it skip without it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modules/fmod/mp3_decoder.h"

namespace sound_test {

// 1.5 s of 44.1 kHz stereo with the encoder's gapless tag (tests/fixtures/sound/make.sh).
inline const std::string CHIRP = KORV_SOURCE_DIR "/tests/fixtures/sound/chirp_1500ms.mp3";
inline constexpr std::int64_t CHIRP_FRAMES = 66150;

inline std::string corpus(const std::string& name) {
  return KORV_SOURCE_DIR "/../shared/corpus/mp3/" + name;
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code error;
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(path, error));
  if (error) return {};
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Every sample the decoder gives from where it stands to the end.
inline std::vector<std::int16_t> decode_rest(Mp3DecoderC& decoder) {
  std::vector<std::int16_t> samples;
  std::int16_t piece[4096 * 2];
  while (const std::size_t frames = decoder.read(piece, 4096)) {
    samples.insert(samples.end(), piece, piece + frames * 2);
  }
  return samples;
}

}  // namespace sound_test
