/*
 * Checks that a music stream, fed by its own decoder thread, hands out the same samples as
 * decoding the file directly. The tests build a stream from bytes in memory, pull frames from it
 * while the decoder thread refills the ring, and compare the result with a plain decode of the
 * same file. Samples are interleaved stereo, so frame n begins at index 2 * n. Seeking, truncated
 * input, early destruction and refusal of an unusable decoder are covered too.
 */
#include "modules/fmod/music_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "modules/fmod/fsound_error.h"
#include "tests/modules/fmod/sound_test_files.h"

namespace {

using namespace sound_test;

// Returns null both when the decoder rejects the bytes and when the stream does. The error starts
// at -1, so the check after opening also shows that it was written, on success as on failure.
std::unique_ptr<MusicStreamC> open_stream(std::vector<std::uint8_t> bytes) {
  auto decoder = std::make_unique<Mp3DecoderC>(44100);
  if (decoder->open_memory(std::move(bytes)) != FSOUND_ERR_NONE) return nullptr;
  int error = -1;
  auto stream = MusicStreamC::open(std::move(decoder), error);
  EXPECT_EQ(error, stream != nullptr ? FSOUND_ERR_NONE : FSOUND_ERR_FILE_FORMAT);
  return stream;
}

// Reads as the audio callback would, in buffer-sized pieces, waiting for the decoder
// thread; stops at `frames` frames or at the end of the stream.
std::vector<std::int16_t> read_frames(MusicStreamC& stream, std::size_t frames) {
  std::vector<std::int16_t> samples;
  std::int16_t piece[1024 * 2];
  // The deadline keeps a stalled decoder from hanging the test; the result is then short and the
  // caller's comparison fails.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (samples.size() < frames * 2 && !stream.ended() && std::chrono::steady_clock::now() < give_up) {
    // Asks for no more than is still missing: with full reads, 3000 frames come as 1024, 1024 and
    // 952.
    const std::size_t got = stream.read(piece, std::min<std::size_t>(1024, frames - samples.size() / 2));
    samples.insert(samples.end(), piece, piece + got * 2);
    // Zero frames only means the ring is empty for now; ended() decides whether more will come.
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return samples;
}

std::vector<std::int16_t> whole_chirp() {
  Mp3DecoderC decoder(44100);
  EXPECT_EQ(decoder.open_file(CHIRP.c_str()), FSOUND_ERR_NONE);
  return decode_rest(decoder);
}

TEST(MusicStream, PlaysTheWholeStreamThroughTheRing) {
  const auto all = whole_chirp();
  auto stream = open_stream(read_bytes(CHIRP));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->length(), CHIRP_FRAMES);
  // Asking for 5000 frames too many makes the loop stop at the stream's end, so surplus samples
  // would show up as a mismatch.
  EXPECT_EQ(read_frames(*stream, CHIRP_FRAMES + 5000), all);
  EXPECT_TRUE(stream->ended());
  EXPECT_EQ(stream->read_position(), CHIRP_FRAMES);
}

TEST(MusicStream, SeekGivesTheSamplesOfAPlayFromTheStart) {
  const auto all = whole_chirp();
  auto stream = open_stream(read_bytes(CHIRP));
  ASSERT_NE(stream, nullptr);
  read_frames(*stream, 3000);  // the ring is full of what came before the seek
  // Forwards, backwards, to the middle of an MP3 frame, past the end.
  for (const std::int64_t frame : {30000L, 441L, 52919L, 0L, 66100L, 200000L}) {
    SCOPED_TRACE(frame);
    stream->seek(frame);
    // A seek past the end lands on the end: for 200000 the expected sample count is 0.
    const std::int64_t start = std::min<std::int64_t>(frame, CHIRP_FRAMES);
    EXPECT_EQ(stream->read_position(), start);
    const auto got = read_frames(*stream, 8192);
    const std::size_t expected = std::min<std::int64_t>(8192, CHIRP_FRAMES - start) * 2;
    ASSERT_EQ(got.size(), expected);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + start * 2));
  }
  // After reaching the end, a seek plays again.
  stream->seek(1000);
  EXPECT_FALSE(stream->ended());
  EXPECT_EQ(read_frames(*stream, CHIRP_FRAMES).size(), (CHIRP_FRAMES - 1000) * 2);
}

TEST(MusicStream, TruncatedStreamEndsWithWhatItHas) {
  auto bytes = read_bytes(CHIRP);
  bytes.resize(bytes.size() * 2 / 3);
  auto stream = open_stream(bytes);
  ASSERT_NE(stream, nullptr);
  const auto got = read_frames(*stream, CHIRP_FRAMES * 2);
  EXPECT_TRUE(stream->ended());
  EXPECT_GT(got.size() / 2, static_cast<std::size_t>(CHIRP_FRAMES / 3));
  EXPECT_LT(got.size() / 2, static_cast<std::size_t>(CHIRP_FRAMES));
  // The length becomes what was really decoded.
  EXPECT_EQ(stream->length(), static_cast<std::int64_t>(got.size() / 2));
}

TEST(MusicStream, ClosesAtOnceWhileDecoding) {
  const std::string long_file = corpus("generated/stereo_48000_cbr320_notag.mp3");
  const std::string path = exists(long_file) ? long_file : CHIRP;
  for (int i = 0; i < 20; ++i) {
    auto stream = open_stream(read_bytes(path));
    ASSERT_NE(stream, nullptr);
    // Odd rounds are destroyed just after a seek, even ones just after opening.
    if (i % 2 == 1) stream->seek(20000);
  }  // each is destroyed with its decoder thread mid-stream
}

TEST(MusicStream, RefusesADecoderWithNothingToPlay) {
  int error = 0;
  EXPECT_EQ(MusicStreamC::open(nullptr, error), nullptr);
  EXPECT_EQ(error, FSOUND_ERR_FILE_FORMAT);
  auto unopened = std::make_unique<Mp3DecoderC>(44100);
  EXPECT_EQ(MusicStreamC::open(std::move(unopened), error), nullptr);
  EXPECT_EQ(error, FSOUND_ERR_FILE_FORMAT);
}

}  // namespace
