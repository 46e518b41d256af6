#include "modules/fmod/sound_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "modules/fmod/fsound_error.h"
#include "tests/modules/fmod/sound_test_files.h"

namespace {

using namespace sound_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned int FILE_MODE = 0x2B;
constexpr unsigned int MEMORY_MODE = 0x802B;
constexpr unsigned int BARE_NAME_MODE = 0x2002B;

class SoundSystem : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  SoundSystemC sound_;
};

std::int64_t ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

TEST_F(SoundSystem, InitAndCloseFollowTheirRules) {
  const auto chirp = read_bytes(CHIRP);
  EXPECT_EQ(sound_.open_stream(CHIRP.c_str(), FILE_MODE, 0), nullptr);
  EXPECT_EQ(sound_.error(), FSOUND_ERR_UNINITIALIZED);
  EXPECT_FALSE(sound_.set_pan(0, -1));
  EXPECT_EQ(sound_.error(), FSOUND_ERR_UNINITIALIZED);

  EXPECT_FALSE(sound_.init(44100, 0, 0));
  EXPECT_EQ(sound_.error(), FSOUND_ERR_INVALID_PARAM);
  ASSERT_TRUE(sound_.init(44100, 32, 0));
  EXPECT_EQ(sound_.error(), FSOUND_ERR_NONE);
  EXPECT_FALSE(sound_.init(44100, 32, 0));
  EXPECT_EQ(sound_.error(), FSOUND_ERR_BUSY);

  FSOUND_STREAM* stream = sound_.open_stream(reinterpret_cast<const char*>(chirp.data()), MEMORY_MODE,
                                             static_cast<int>(chirp.size()));
  ASSERT_NE(stream, nullptr);
  sound_.close();  // closes the stream with it
  EXPECT_FALSE(sound_.initialised());
  EXPECT_EQ(sound_.stream_time(stream), 0);
  EXPECT_EQ(sound_.error(), FSOUND_ERR_INVALID_PARAM);
  sound_.close();
  ASSERT_TRUE(sound_.init(44100, 32, 0));  // and again after a close
}

TEST_F(SoundSystem, OpensFromMemoryAndByNameAlike) {
  ASSERT_TRUE(sound_.init(44100, 32, 0));
  const auto chirp = read_bytes(CHIRP);
  FSOUND_STREAM* from_memory = sound_.open_stream(reinterpret_cast<const char*>(chirp.data()), MEMORY_MODE,
                                                  static_cast<int>(chirp.size()));
  FSOUND_STREAM* from_file = sound_.open_stream(CHIRP.c_str(), FILE_MODE, 0);
  FSOUND_STREAM* bare_name_mode = sound_.open_stream(CHIRP.c_str(), BARE_NAME_MODE, 0);
  for (FSOUND_STREAM* stream : {from_memory, from_file, bare_name_mode}) {
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(sound_.find_stream(stream)->length(), CHIRP_FRAMES);
  }
  EXPECT_TRUE(sound_.close_stream(from_file));
  EXPECT_EQ(sound_.find_stream(from_file), nullptr);
  EXPECT_FALSE(sound_.close_stream(from_file));
  EXPECT_EQ(sound_.error(), FSOUND_ERR_INVALID_PARAM);
}

TEST_F(SoundSystem, BadMusicGivesItsErrorCode) {
  ASSERT_TRUE(sound_.init(44100, 32, 0));
  std::vector<std::uint8_t> garbage(4000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  const std::vector<std::uint8_t> nothing;
  struct CaseS {
    const char* what;
    const char* data;
    unsigned int mode;
    int length;
    int error;
  };
  const CaseS cases[] = {
      {"missing file", "/nonexistent/folder/music.mp3", FILE_MODE, 0, FSOUND_ERR_FILE_NOTFOUND},
      {"missing file, bare name", "music-that-is-not-here.mp3", BARE_NAME_MODE, 0, FSOUND_ERR_FILE_NOTFOUND},
      {"garbage in memory", reinterpret_cast<const char*>(garbage.data()), MEMORY_MODE, 4000, FSOUND_ERR_FILE_FORMAT},
      {"empty block", reinterpret_cast<const char*>(garbage.data()), MEMORY_MODE, 0, FSOUND_ERR_FILE_FORMAT},
      {"negative length", reinterpret_cast<const char*>(garbage.data()), MEMORY_MODE, -1, FSOUND_ERR_INVALID_PARAM},
      {"no data", nullptr, MEMORY_MODE, 10, FSOUND_ERR_INVALID_PARAM},
      {"not an MP3 file", KORV_SOURCE_DIR "/tests/modules/fmod/CMakeLists.txt", FILE_MODE, 0, FSOUND_ERR_FILE_FORMAT},
  };
  for (const CaseS& bad : cases) {
    SCOPED_TRACE(bad.what);
    EXPECT_EQ(sound_.open_stream(bad.data, bad.mode, bad.length), nullptr);
    EXPECT_EQ(sound_.error(), bad.error);
  }
  for (const char* name : {"iso_vectors/l3-nonstandard-small.bit", "iso_vectors/fuzz_l3-compl-cut.mp3"}) {
    SCOPED_TRACE(name);
    const std::string path = corpus(name);
    if (!exists(path)) {
      GTEST_SKIP() << "corpus not present";
    }
    const auto bytes = read_bytes(path);
    EXPECT_EQ(sound_.open_stream(reinterpret_cast<const char*>(bytes.data()), MEMORY_MODE,
                                 static_cast<int>(bytes.size())),
              nullptr);
    EXPECT_EQ(sound_.error(), FSOUND_ERR_FILE_FORMAT);
  }
}

TEST_F(SoundSystem, CallsWithHandlesThatAreNotStreamsFail) {
  ASSERT_TRUE(sound_.init(44100, 32, 0));
  auto* bogus = reinterpret_cast<FSOUND_STREAM*>(&sound_);
  EXPECT_EQ(sound_.play_stream(-1, bogus), -1);
  EXPECT_EQ(sound_.error(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_FALSE(sound_.set_stream_time(bogus, 0));
  EXPECT_FALSE(sound_.stop_stream(nullptr));
  EXPECT_EQ(sound_.stream_time(nullptr), 0);
  EXPECT_EQ(sound_.error(), FSOUND_ERR_INVALID_PARAM);
  EXPECT_FALSE(sound_.set_pan(32, -1));
  EXPECT_FALSE(sound_.set_pan(0, 256));
  EXPECT_EQ(sound_.error(), FSOUND_ERR_INVALID_PARAM);
}

// The dummy driver keeps no time: the position is the steady clock since play started.
// Reading the steady clock just before and after play and each position query brackets
// what the position must be, without timing assumptions.
TEST_F(SoundSystem, ClockOnTheDummyDriverIsTheSteadyClockAndNeverGoesBack) {
  ASSERT_TRUE(sound_.init(44100, 32, 0));
  ASSERT_EQ(sound_.output().driver(), "dummy");
  EXPECT_FALSE(sound_.output().keeps_time());
  FSOUND_STREAM* stream = sound_.open_stream(CHIRP.c_str(), FILE_MODE, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(sound_.set_stream_time(stream, 0));
  EXPECT_EQ(sound_.stream_time(stream), 0);

  const auto before_play = Clock::now();
  const int channel = sound_.play_stream(-1, stream);
  const auto after_play = Clock::now();
  ASSERT_GE(channel, 0);
  EXPECT_TRUE(sound_.set_pan(channel, -1));
  EXPECT_EQ(sound_.play_stream(-1, stream), channel);  // already playing

  int last = 0;
  for (auto end = Clock::now() + 400ms; Clock::now() < end;) {
    const auto before = Clock::now();
    const int position = sound_.stream_time(stream);
    const auto after = Clock::now();
    ASSERT_GE(position, last);
    ASSERT_GE(position, ms_between(after_play, before) - 1);
    ASSERT_LE(position, ms_between(before_play, after) + 1);
    last = position;
    std::this_thread::sleep_for(3ms);
  }
  last = sound_.stream_time(stream);
  EXPECT_GE(last, 399);  // at least 400 ms have passed since play

  // Stopped, it holds; played again, it goes on from there.
  ASSERT_TRUE(sound_.stop_stream(stream));
  const int stopped = sound_.stream_time(stream);
  EXPECT_GE(stopped, last);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(sound_.stream_time(stream), stopped);
  EXPECT_EQ(sound_.play_stream(-1, stream), channel);
  std::this_thread::sleep_for(30ms);
  EXPECT_GE(sound_.stream_time(stream), stopped + 29);

  // A seek moves it; it runs through the end of the music and on in time.
  const auto before_seek = Clock::now();
  ASSERT_TRUE(sound_.set_stream_time(stream, 1400));
  const auto seek_returned = Clock::now();
  const int after_seek = sound_.stream_time(stream);
  EXPECT_GE(after_seek, 1400);
  EXPECT_LE(after_seek, 1400 + ms_between(before_seek, Clock::now()) + 1);
  // The device takes the last samples in its own time.
  for (auto give_up = Clock::now() + 10s; !sound_.find_stream(stream)->ended() && Clock::now() < give_up;) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(sound_.find_stream(stream)->ended());
  std::this_thread::sleep_until(seek_returned + 250ms);
  const auto after_end = Clock::now();
  EXPECT_GE(sound_.stream_time(stream), 1400 + ms_between(seek_returned, after_end) - 1);  // > 1500
  EXPECT_TRUE(sound_.close_stream(stream));
}

TEST_F(SoundSystem, FallsBackToTheDummyDriverWhenTheDeviceCannotOpen) {
  // A driver SDL does not have; ALSA on a machine without a sound card (it starts, but
  // no device opens).
  for (const char* driver : {"no-such-driver", "alsa"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    ASSERT_TRUE(sound_.init(44100, 32, 0));
    if (!sound_.output().fell_back() && sound_.output().driver() == driver) {
      sound_.close();  // this machine has a sound card
      continue;
    }
    EXPECT_TRUE(sound_.output().fell_back());
    EXPECT_EQ(sound_.output().driver(), "dummy");
    FSOUND_STREAM* stream = sound_.open_stream(CHIRP.c_str(), FILE_MODE, 0);
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(sound_.play_stream(-1, stream), 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_GE(sound_.stream_time(stream), 99);
    // The music is really consumed, not only timed.
    MusicStreamC& music = *sound_.find_stream(stream);
    for (auto give_up = Clock::now() + 10s; music.read_position() < 44100 / 10 && Clock::now() < give_up;) {
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(music.read_position(), 44100 / 10);
    sound_.close();
    ASSERT_TRUE(sound_.init(44100, 32, 0));  // a second round after the fallback
    EXPECT_TRUE(sound_.output().fell_back());
    sound_.close();
  }
}

// SDL's disk driver writes what the device would play to a file: the music comes out
// sample for sample, and panned to the left its right channel is silent.
TEST_F(SoundSystem, DeviceReceivesTheMusicSampleForSample) {
  Mp3DecoderC decoder(44100);
  ASSERT_EQ(decoder.open_file(CHIRP.c_str()), FSOUND_ERR_NONE);
  const auto all = decode_rest(decoder);
  const std::string output = ::testing::TempDir() + "fmod_disk_output.raw";
  struct PassS {
    int pan;
    int from_ms;
  };
  for (const PassS pass : {PassS{-1, 1000}, PassS{0, 1200}}) {
    SCOPED_TRACE(pass.pan);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    ASSERT_TRUE(sound_.init(44100, 32, 0));
    ASSERT_EQ(sound_.output().driver(), "disk");
    FSOUND_STREAM* stream = sound_.open_stream(CHIRP.c_str(), FILE_MODE, 0);
    ASSERT_TRUE(sound_.set_stream_time(stream, pass.from_ms));
    const int channel = sound_.play_stream(-1, stream);
    ASSERT_GE(channel, 0);
    ASSERT_TRUE(sound_.set_pan(channel, pass.pan));
    for (auto give_up = Clock::now() + 10s; !sound_.find_stream(stream)->ended() && Clock::now() < give_up;) {
      std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(20ms);
    sound_.close();

    const auto bytes = read_bytes(output);
    std::vector<std::int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    const std::size_t first = pass.from_ms * 441 / 10;
    const std::size_t count = CHIRP_FRAMES - first;
    // Silence before play started, then the music from the seek point on.
    std::size_t start = 0;
    while (start < played.size() && played[start] == 0) ++start;
    start -= start % 2;
    ASSERT_GE(played.size(), start + count * 2);
    std::size_t left_equal = 0, right_equal = 0, right_silent_late = 0;
    for (std::size_t i = 0; i < count; ++i) {
      left_equal += played[start + 2 * i] == all[(first + i) * 2];
      right_equal += played[start + 2 * i + 1] == all[(first + i) * 2 + 1];
      right_silent_late += i >= 4096 && played[start + 2 * i + 1] == 0;
    }
    EXPECT_EQ(left_equal, count);
    if (pass.pan == -1) {
      EXPECT_EQ(right_equal, count);
    } else {  // the pan may come a buffer or two after play started
      EXPECT_EQ(right_silent_late, count - 4096);
    }
  }
}

// A stop fades the music out over the ramp instead of cutting it mid-wave, and a play
// after a stop fades in from the sought sample on: what the device receives is the
// music to the stop, the next frames faded to silence, silence, then the music from the
// exact frame of the seek, faded in.
TEST_F(SoundSystem, StopFadesOutAndPlayAfterAStopFadesInFromTheSoughtFrame) {
  Mp3DecoderC decoder(44100);
  ASSERT_EQ(decoder.open_file(CHIRP.c_str()), FSOUND_ERR_NONE);
  const auto all = decode_rest(decoder);
  const std::string output = ::testing::TempDir() + "fmod_fade_output.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  ASSERT_TRUE(sound_.init(44100, 32, 0));
  ASSERT_EQ(sound_.output().driver(), "disk");
  FSOUND_STREAM* stream = sound_.open_stream(CHIRP.c_str(), FILE_MODE, 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(sound_.play_stream(-1, stream), 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(sound_.stop_stream(stream));
  std::this_thread::sleep_for(150ms);  // silence between
  constexpr unsigned int RESUME = 40000;
  ASSERT_TRUE(sound_.set_stream_position(stream, RESUME));
  EXPECT_EQ(sound_.stream_position(stream), RESUME);
  EXPECT_EQ(sound_.find_stream(stream)->read_position(), RESUME);
  ASSERT_GE(sound_.play_stream(-1, stream), 0);
  for (auto give_up = Clock::now() + 10s; !sound_.find_stream(stream)->ended() && Clock::now() < give_up;) {
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(20ms);
  sound_.close();

  const auto bytes = read_bytes(output);
  std::vector<std::int16_t> played(bytes.size() / 2);
  std::memcpy(played.data(), bytes.data(), played.size() * 2);
  const std::size_t frames = played.size() / 2;
  constexpr std::size_t RAMP = SoundSystemC::RAMP_FRAMES;
  // Frame f of the output holds frame m of the music scaled by level / RAMP.
  const auto holds = [&](std::size_t f, std::size_t m, std::int32_t level) {
    return f < frames && m < static_cast<std::size_t>(CHIRP_FRAMES) &&
           played[2 * f] == all[2 * m] * level / static_cast<std::int32_t>(RAMP) &&
           played[2 * f + 1] == all[2 * m + 1] * level / static_cast<std::int32_t>(RAMP);
  };
  // The first play starts at full level where the device's silence ends.
  std::size_t start = 0;
  while (start < frames && played[2 * start] == 0 && played[2 * start + 1] == 0) ++start;
  std::size_t exact = 0;
  while (holds(start + exact, exact, RAMP)) ++exact;
  ASSERT_GT(exact, 44100u / 5) << "about 0.3 s of music before the stop";
  // The frames after the stop fade from full level to silence; the first of them is
  // still at full level, so the fade starts at most one frame before the first that
  // differs.
  bool faded_out = false;
  for (std::size_t stop = exact - 1; stop <= exact && !faded_out; ++stop) {
    faded_out = true;
    for (std::size_t j = 0; j < RAMP && faded_out; ++j) {
      faded_out = holds(start + stop + j, stop + j, static_cast<std::int32_t>(RAMP - j));
    }
  }
  EXPECT_TRUE(faded_out) << "the music is cut without its fade at frame " << exact;
  // Silence, then the music from frame RESUME on, fading in over the ramp from 0.
  std::size_t resumed = start + exact + RAMP;
  while (resumed < frames && played[2 * resumed] == 0 && played[2 * resumed + 1] == 0) ++resumed;
  ASSERT_GT(resumed, start + exact + RAMP + 44100 / 20) << "silence while stopped";
  const std::size_t count = CHIRP_FRAMES - RESUME;
  bool faded_in = false;
  // The first frames of the fade may be silent themselves.
  for (std::size_t back = 0; back <= 8 && back < resumed && !faded_in; ++back) {
    const std::size_t first = resumed - back;
    faded_in = true;
    for (std::size_t i = 0; i < count && faded_in; ++i) {
      faded_in = holds(first + i, RESUME + i, static_cast<std::int32_t>(std::min(i, RAMP)));
    }
  }
  EXPECT_TRUE(faded_in) << "the music does not go on from frame " << RESUME << " faded in";
}

}  // namespace
