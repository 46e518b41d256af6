/*
 * Checks that Mp3DecoderC, built for 44100 Hz, turns MP3 data into interleaved 16-bit stereo,
 * whatever the rate and channels of the source. The tests open a decoder from a path or from
 * bytes, drain it with decode_rest and halve the sample count to get frames, which they hold
 * against length(), known sample counts or reference PCM. Opening must return FSOUND_ERR_NONE
 * before samples are expected; broken input may instead be refused, with the error code the test
 * names. Tests that need corpus files skip when one is absent.
 */
#include "modules/fmod/mp3_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "modules/fmod/fsound_error.h"
#include "tests/modules/fmod/sound_test_files.h"

namespace {

using namespace sound_test;

TEST(Mp3Decoder, GaplessLengthIsTheEncodersSampleCount) {
  Mp3DecoderC decoder(44100);
  ASSERT_EQ(decoder.open_file(CHIRP.c_str()), FSOUND_ERR_NONE);
  EXPECT_EQ(decoder.length(), CHIRP_FRAMES);
  EXPECT_EQ(static_cast<std::int64_t>(decode_rest(decoder).size() / 2), CHIRP_FRAMES);
  EXPECT_TRUE(decoder.finished());
  // After the last frame read must report 0 without touching the buffer, which is why a null
  // pointer can be passed.
  EXPECT_EQ(decoder.read(nullptr, 16), 0u);
}

TEST(Mp3Decoder, MemoryAndFileGiveTheSameSamples) {
  Mp3DecoderC from_file(44100);
  Mp3DecoderC from_memory(44100);
  ASSERT_EQ(from_file.open_file(CHIRP.c_str()), FSOUND_ERR_NONE);
  ASSERT_EQ(from_memory.open_memory(read_bytes(CHIRP)), FSOUND_ERR_NONE);
  EXPECT_EQ(from_memory.length(), from_file.length());
  // Draining moves the decoder to its end, so the samples are kept for both the comparison and the
  // channel check below.
  const auto samples = decode_rest(from_file);
  EXPECT_EQ(decode_rest(from_memory), samples);
  // Both channels carry different tones: the output really is stereo, and not silent.
  std::int64_t differing = 0;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) differing += samples[i] != samples[i + 1];
  EXPECT_GT(differing, CHIRP_FRAMES / 2);
}

// An info frame claiming billions of frames made libmpg123's scan run for minutes
// and end with a negative length. Such a count is ignored: the stream's own frames
// are counted instead, from memory and from a file alike.
TEST(Mp3Decoder, AnImpossibleInfoFrameCountIsIgnoredAndTheFramesAreCounted) {
  std::vector<std::uint8_t> bytes = read_bytes(CHIRP);
  const auto tag = std::search(bytes.begin(), bytes.end(), std::begin("Xing"), std::end("Xing") - 1);
  ASSERT_NE(tag, bytes.end());
  const std::uint8_t huge[4] = {0x87, 0x00, 0x00, 0xa9};
  // The count sits 8 bytes in, after the four letters and four bytes of flags. Read big-endian it
  // becomes 0x870000a9, or 2264924329 frames, which is negative as a signed 32-bit number.
  std::copy(std::begin(huge), std::end(huge), tag + 8);
  const std::string path = testing::TempDir() + "/impossible_info_count.mp3";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before open_file reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  Mp3DecoderC from_memory(44100);
  Mp3DecoderC from_file(44100);
  ASSERT_EQ(from_memory.open_memory(bytes), FSOUND_ERR_NONE);
  ASSERT_EQ(from_file.open_file(path.c_str()), FSOUND_ERR_NONE);
  // Without the tag's delay and padding the count is whole frames of 1152 samples.
  EXPECT_GE(from_memory.length(), CHIRP_FRAMES);
  EXPECT_EQ(from_memory.length() % 1152, 0);
  // Leaves room for three MP3 frames, 3456 samples, that the tag would otherwise have trimmed.
  EXPECT_LE(from_memory.length(), CHIRP_FRAMES + 3 * 1152);
  EXPECT_EQ(from_file.length(), from_memory.length());
  // The reported length has to be what really comes out, not an estimate.
  EXPECT_EQ(static_cast<std::int64_t>(decode_rest(from_memory).size() / 2), from_memory.length());
}

TEST(Mp3Decoder, SeekIsSampleExact) {
  Mp3DecoderC reference(44100);
  ASSERT_EQ(reference.open_file(CHIRP.c_str()), FSOUND_ERR_NONE);
  // One uninterrupted decode serves as the truth that each read after a seek is compared with.
  const auto all = decode_rest(reference);
  Mp3DecoderC decoder(44100);
  ASSERT_EQ(decoder.open_memory(read_bytes(CHIRP)), FSOUND_ERR_NONE);
  // Frame boundaries (1152), odd places, backwards after forwards, the very end.
  for (const std::int64_t frame : {0L, 1L, 1151L, 1152L, 12345L, 44100L, 777L, 66000L, CHIRP_FRAMES}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(decoder.seek(frame));
    EXPECT_EQ(decoder.position(), frame);
    std::vector<std::int16_t> got(2048 * 2);
    // read returns frames, not samples, hence the doubling; the buffer shrinks to what was
    // delivered.
    got.resize(decoder.read(got.data(), 2048) * 2);
    // Near the end fewer than 2048 frames remain, and at CHIRP_FRAMES itself none, so an empty
    // read is the right answer there.
    const std::size_t expected = std::min<std::size_t>(2048, CHIRP_FRAMES - frame) * 2;
    // Must stop the test on a mismatch: a longer read would make the comparison below run past the
    // end of the full decode.
    ASSERT_EQ(got.size(), expected);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + frame * 2));
  }
  // A seek past the end may be refused or may stop at the end. The loop's last seek already left
  // the decoder at CHIRP_FRAMES, so both outcomes give the same position.
  EXPECT_TRUE(decoder.seek(CHIRP_FRAMES * 3) == false || decoder.position() == CHIRP_FRAMES);
  EXPECT_EQ(decoder.position(), CHIRP_FRAMES);
}

TEST(Mp3Decoder, OtherRatesAndMonoComeOutAs44100Stereo) {
  struct CaseS {
    const char* name;
    double seconds;  // of the source
  };
  const CaseS cases[] = {
      {"generated/mono_22050_cbr64_notag.mp3", 5.0},
      {"generated/stereo_48000_cbr320_notag.mp3", 12.0},
      {"generated/mono_11025_mpeg25_cbr16.mp3", 4.08},
      {"generated/mono_16000_mpeg2_vbr_v4.mp3", 6.0},
  };
  for (const CaseS& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = corpus(test.name);
    if (!exists(path)) {
      // Skipping returns from the whole test, so the first absent file also leaves out the cases
      // after it.
      GTEST_SKIP() << "corpus not present";
    }
    Mp3DecoderC decoder(44100);
    ASSERT_EQ(decoder.open_file(path.c_str()), FSOUND_ERR_NONE);
    const auto samples = decode_rest(decoder);
    // Without a gapless tag whole MP3 frames come out: up to 1152 source samples more.
    EXPECT_NEAR(static_cast<double>(samples.size() / 2) / 44100.0, test.seconds, 0.1);
    // length() counts output frames at 44100 Hz, not source frames: 12 seconds at 48000 Hz is
    // about 529200, not 576000.
    EXPECT_EQ(static_cast<std::int64_t>(samples.size() / 2), decoder.length());
    const auto mono = std::string(test.name).find("mono") != std::string::npos;
    // A mono source must fill both channels alike, checked at frame 20000, which is index 40000
    // for left and 40001 for right. For stereo files the sample is compared with itself, so
    // nothing is asked of them.
    EXPECT_EQ(samples[2 * 20000], mono ? samples[2 * 20000 + 1] : samples[2 * 20000]);
  }
}

TEST(Mp3Decoder, BadBytesGiveAnErrorCode) {
  std::vector<std::uint8_t> garbage(20000);
  // A fixed seed repeats the same bytes from run to run with the same C library.
  std::srand(7);
  for (auto& byte : garbage) byte = static_cast<std::uint8_t>(std::rand());
  // An ID3v2 header claiming a 256 MB tag, with nothing behind it.
  std::vector<std::uint8_t> huge_tag = {'I', 'D', '3', 4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};
  // Each 0x7f size byte carries seven bits, so the tag claims 2^28 - 1 = 268435455 bytes while the
  // data ends at 4096.
  huge_tag.resize(4096, 0);
  std::vector<std::uint8_t> half_chirp = read_bytes(CHIRP);
  half_chirp.resize(half_chirp.size() / 2);
  struct CaseS {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const CaseS cases[] = {
      {"nothing", {}},
      {"random bytes", garbage},
      {"huge ID3v2 tag only", huge_tag},
      {"a few bytes", {0xff, 0xfb, 0x90, 0x64, 0x00}},
  };
  for (const CaseS& bad : cases) {
    SCOPED_TRACE(bad.what);
    Mp3DecoderC decoder(44100);
    EXPECT_EQ(decoder.open_memory(bad.bytes), FSOUND_ERR_FILE_FORMAT);
    // A decoder whose open failed must still answer read, with no frames.
    EXPECT_EQ(decoder.read(nullptr, 16), 0u);
  }
  // A stream cut in half plays what is there and stops.
  Mp3DecoderC decoder(44100);
  ASSERT_EQ(decoder.open_memory(half_chirp), FSOUND_ERR_NONE);
  const auto frames = static_cast<std::int64_t>(decode_rest(decoder).size() / 2);
  // A loose floor, since half of the bytes need not hold exactly half of the frames.
  EXPECT_GT(frames, CHIRP_FRAMES / 4);
  EXPECT_LE(frames, CHIRP_FRAMES);
}

// Damaged input may be refused or played, but decoding has to finish, both from the start and
// after a seek.
TEST(Mp3Decoder, DamagedStreamsDecodeToAnEnd) {
  const auto chirp = read_bytes(CHIRP);
  std::srand(12345);
  for (int variant = 0; variant < 150; ++variant) {
    SCOPED_TRACE(variant);
    auto bytes = chirp;
    // Flipped bytes anywhere, headers included, and a cut at a random place.
    for (int flip = 0; flip < 1 + variant % 20; ++flip) {
      // The mask runs from 1 to 255 and is never 0, so each flip really changes its byte.
      bytes[static_cast<std::size_t>(std::rand()) % bytes.size()] ^= static_cast<std::uint8_t>(1 + std::rand() % 255);
    }
    // Every third variant is cut, possibly down to no bytes at all, which open_memory must refuse
    // as a format error.
    if (variant % 3 == 0) bytes.resize(static_cast<std::size_t>(std::rand()) % bytes.size());
    Mp3DecoderC decoder(44100);
    const int error = decoder.open_memory(bytes);
    if (error != FSOUND_ERR_NONE) {
      EXPECT_EQ(error, FSOUND_ERR_FILE_FORMAT);
      continue;
    }
    const auto frames = static_cast<std::int64_t>(decode_rest(decoder).size() / 2);
    // Damage may cost any number of frames, but may add at most four MP3 frames, 4608 samples, to
    // the reported length.
    EXPECT_LE(frames, decoder.length() + 1152 * 4);
    // The result is ignored because a damaged stream may refuse the seek; what matters is that the
    // second drain also ends.
    decoder.seek(frames / 2);
    decode_rest(decoder);
  }
}

TEST(Mp3Decoder, StreamsOfMixedRatesDecodeToAnEnd) {
  const std::string other = corpus("generated/mono_22050_cbr64_notag.mp3");
  if (!exists(other)) {
    GTEST_SKIP() << "corpus not present";
  }
  auto bytes = read_bytes(CHIRP);
  const auto more = read_bytes(other);
  // The second stream follows the chirp directly, so the sample rate and channel count change in
  // the middle of the data.
  bytes.insert(bytes.end(), more.begin(), more.end());
  bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + 5000);
  Mp3DecoderC decoder(44100);
  ASSERT_EQ(decoder.open_memory(bytes), FSOUND_ERR_NONE);
  const auto frames = static_cast<std::int64_t>(decode_rest(decoder).size() / 2);
  // The change of format must not cost any of the chirp's own frames.
  EXPECT_GE(frames, CHIRP_FRAMES);
  EXPECT_TRUE(decoder.finished());
}

TEST(Mp3Decoder, FilesThatCannotBeReadGiveAnErrorCode) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("mp3_decoder_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string fifo = (folder / "fifo.mp3").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // never gets a writer: opening must not wait
  const std::string huge = (folder / "huge.mp3").string();
  std::ofstream(huge, std::ios::binary) << "ID3";
  std::filesystem::resize_file(huge, std::uintmax_t{300} << 20);  // sparse, over the limit
  const std::pair<std::string, int> cases[] = {
      {"/nonexistent/music.mp3", FSOUND_ERR_FILE_NOTFOUND},
      {"", FSOUND_ERR_FILE_NOTFOUND},
      {KORV_SOURCE_DIR "/tests", FSOUND_ERR_FILE_NOTFOUND},  // a folder
      {"/dev/zero", FSOUND_ERR_FILE_BAD},                    // endless, not a file
      {fifo, FSOUND_ERR_FILE_BAD},
      {huge, FSOUND_ERR_FILE_BAD},
      {KORV_SOURCE_DIR "/CMakeLists.txt", FSOUND_ERR_FILE_FORMAT},
  };
  for (const auto& [path, error] : cases) {
    SCOPED_TRACE(path);
    Mp3DecoderC decoder(44100);
    // A mismatch here does not leave the test, so the remaining paths are still tried and the
    // folder is removed afterwards.
    EXPECT_EQ(decoder.open_file(path.c_str()), error);
  }
  std::filesystem::remove_all(folder);
}

TEST(Mp3Decoder, BrokenVectorsFromTheCorpusFailCleanlyOrPlayWhatTheyCan) {
  const char* names[] = {
      "iso_vectors/l3-nonstandard-small.bit",             // 5 bytes
      "iso_vectors/fuzz_l3-compl-cut.mp3",                // truncated
      "iso_vectors/l3-nonstandard-vbrtag-corrupted.bit",
      "iso_vectors/l3-nonstandard-sideinfo-size.bit",
      "iso_vectors/l3-nonstandard-id3v2-only.bit",
      "iso_vectors/l3-nonstandard-big-iscf.bit",
      "iso_vectors/l3-he_free.bit",                       // free format
      "iso_vectors/l3-he_mode.bit",                       // mode switching
      "iso_vectors/M2L3_bitrate_22_all.bit",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = corpus(name);
    if (!exists(path)) {
      GTEST_SKIP() << "corpus not present";
    }
    Mp3DecoderC decoder(44100);
    const int error = decoder.open_memory(read_bytes(path));
    if (error != FSOUND_ERR_NONE) {
      EXPECT_EQ(error, FSOUND_ERR_FILE_FORMAT);
      continue;
    }
    const auto frames = static_cast<std::int64_t>(decode_rest(decoder).size() / 2);
    EXPECT_GT(frames, 0);
    // Decoding goes on past damage the decoder can resync over, but stays within what
    // the bytes can hold: at most 1152 samples for every 24 bytes, resampled to 44.1 kHz.
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    // 8000 Hz is the lowest MP3 rate and so stretches most when resampled. For 240 bytes the bound
    // is 11 * 1152 * 44100 / 8000 = 69854 frames; the extra frame covers the remainder of the
    // division, and multiplying first keeps precision.
    EXPECT_LE(frames, (bytes / 24 + 1) * 1152 * 44100 / 8000);
  }
  // The loop above accepts either outcome for these two; here they must be refused, and through
  // open_file.
  for (const char* name : {"iso_vectors/l3-nonstandard-small.bit", "iso_vectors/fuzz_l3-compl-cut.mp3"}) {
    Mp3DecoderC decoder(44100);
    EXPECT_EQ(decoder.open_file(corpus(name).c_str()), FSOUND_ERR_FILE_FORMAT) << name;
  }
}

// Reference output of the ISO compliance streams (16-bit, the stream's own channels).
void expect_matches_reference(const char* stream, int channels, bool exact_length) {
  const std::string bits = corpus(std::string("iso_vectors/") + stream + ".bit");
  const std::string pcm = corpus(std::string("iso_vectors/") + stream + ".pcm");
  if (!exists(bits) || !exists(pcm)) {
    // This returns from the helper only, as a failed ASSERT does, so the caller still goes on to
    // its next stream.
    GTEST_SKIP() << "corpus not present";
  }
  Mp3DecoderC decoder(44100);
  ASSERT_EQ(decoder.open_file(bits.c_str()), FSOUND_ERR_NONE);
  const auto ours = decode_rest(decoder);
  const auto raw = read_bytes(pcm);
  std::vector<std::int16_t> reference(raw.size() / 2);
  // The samples are copied as they lie, so the reference must be in the byte order of the machine.
  std::memcpy(reference.data(), raw.data(), reference.size() * 2);
  const std::size_t frames = reference.size() / static_cast<std::size_t>(channels);
  // Guards the loop below, which reads our output up to the last reference frame.
  ASSERT_GE(ours.size() / 2, frames);
  if (exact_length) {
    EXPECT_EQ(ours.size() / 2, frames);
  }
  int worst = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      // A mono reference has one sample per frame, and both of our channels are held against it.
      // In stereo, frame 3 on the right is index 3 * 2 + 1 = 7.
      const int expected = reference[i * channels + (channels == 2 ? c : 0)];
      worst = std::max(worst, std::abs(ours[2 * i + c] - expected));
    }
  }
  // Decoders may round the last bit differently.
  EXPECT_LE(worst, 1);
}

TEST(Mp3Decoder, MatchesIsoReferenceOutput) {
  {
    SCOPED_TRACE("stereo, gapless tag");
    expect_matches_reference("l3-nonstandard-sin1k0db_lame_vbrtag", 2, true);
  }
  {
    SCOPED_TRACE("mono, no tag: one whole frame more at the end");
    expect_matches_reference("l3-si", 1, false);
  }
}

}  // namespace
