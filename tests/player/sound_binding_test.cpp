// The player's sound binding: the traced calls and their trace pieces, the music
// operations over a table of fake library functions (so every argument and result can
// be checked), and the real fmod.so bound by name and played from memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "animation/time/time_base.h"
#include "platform/dynamic_library.h"
#include "player/core/demo_clock.h"
#include "player/sound/music.h"
#include "player/sound/sound_binding.h"

namespace {

namespace fs = std::filesystem;

// What the fake library was asked, and what it answers.
struct FakeLibrary {
  // Entries are added by note() in call order, so a test can compare a whole sequence at once. The
  // reads get_error and stream_get_time leave no entry and so are missing from the expected lists.
  std::vector<std::string> calls;
  signed char init_result = 1;
  int error = 0;
  // Streams open only for these names (or for memory data when open_memory is set).
  std::vector<std::string> openable;
  bool open_memory = true;
  // Holds the last stream_set_time value and is what stream_get_time returns. It does not advance
  // by itself; a test writes it to act as playback that has moved on.
  int time = 0;
};
// The lambdas of fake_table capture nothing, so they reach the running test's library through this
// pointer. SetUp sets it and TearDown clears it, so a table entry must not be called outside that
// span.
FakeLibrary* fake = nullptr;
int stream_token = 0;  // the fake's stream handles point here
// The fake entries never look behind this handle; it only has to be a non-null address, since null
// is the answer of a failed open.
FSOUND_STREAM* fake_stream() { return reinterpret_cast<FSOUND_STREAM*>(&stream_token); }

void note(std::string call) { fake->calls.push_back(std::move(call)); }

SoundTableC fake_table() {
  SoundTableC table;
  table.stream_close = [](FSOUND_STREAM*) -> signed char {
    note("stream_close");
    return 1;
  };
  table.stream_open = [](const char* name_or_data, unsigned int mode, int length) -> FSOUND_STREAM* {
    // The mode bit decides what the first argument is. Memory data need not end in a zero, so it
    // is recorded as <memory> and never turned into a string, which could read past its end.
    const bool memory = (mode & FSOUND_LOADMEMORY) != 0;
    note("stream_open " + (memory ? std::string("<memory>") : std::string(name_or_data)) + " " +
         std::to_string(mode) + " " + std::to_string(length));
    if (memory) {
      return fake->open_memory ? fake_stream() : nullptr;
    }
    for (const std::string& name : fake->openable) {
      if (name == name_or_data) {
        return fake_stream();
      }
    }
    return nullptr;
  };
  table.get_error = []() { return fake->error; };
  table.init = [](int rate, int channels, unsigned int flags) -> signed char {
    note("init " + std::to_string(rate) + " " + std::to_string(channels) + " " +
         std::to_string(flags));
    return fake->init_result;
  };
  table.close = []() { note("close"); };
  table.stream_play = [](int channel, FSOUND_STREAM*) {
    note("play " + std::to_string(channel));
    // The answer 7 differs from the -1 that was asked for, so a later "pan 7 -1" proves that the
    // pan goes to the channel that play returned.
    return 7;
  };
  table.stream_set_time = [](FSOUND_STREAM*, int ms) -> signed char {
    note("set_time " + std::to_string(ms));
    fake->time = ms;
    return 1;
  };
  table.stream_get_time = [](FSOUND_STREAM*) { return fake->time; };
  table.stream_stop = [](FSOUND_STREAM*) -> signed char {
    note("stop");
    return 1;
  };
  table.set_pan = [](int channel, int pan) -> signed char {
    note("pan " + std::to_string(channel) + " " + std::to_string(pan));
    return 1;
  };
  return table;
}

std::string read_text(const fs::path& path) {
  // Binary mode keeps the bytes as written. A missing file gives an empty string, so the caller's
  // find fails and prints the trace instead of this helper failing.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SoundBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &library;
    bound_sound_table() = fake_table();
    // The process id keeps test processes that run side by side from writing into one trace file.
    trace_path = fs::temp_directory_path() /
                 ("korv_sound_trace_" + std::to_string(::getpid()) + ".txt");
    // Trace pieces add up in the file, and one test compares its whole content, so a leftover
    // under the same name has to go before the first call.
    fs::remove(trace_path);
    setenv("KORV_SOUND_TRACE", trace_path.c_str(), 1);
  }
  void TearDown() override {
    // Closing comes first because it still calls through the table, and those entries write to
    // fake. After the lines below the table is empty and fake is null.
    music.close();
    unsetenv("KORV_SOUND_TRACE");
    fs::remove(trace_path);
    bound_sound_table() = SoundTableC{};
    fake = nullptr;
  }

  FakeLibrary library;
  MusicC music;
  fs::path trace_path;
};

TEST_F(SoundBinding, ErrorTextsOfTheLibrary) {
  EXPECT_STREQ(fsound_error_text(0), "No errors");
  EXPECT_STREQ(fsound_error_text(3), "Error initializing output device.");
  EXPECT_STREQ(fsound_error_text(12), "Not enough memory ");
  EXPECT_STREQ(fsound_error_text(19), "Required Mediaplayer codec is not installed");
  // 20 and -1 lie just past the two ends of the codes with a text of their own, so neither may be
  // used to index the texts.
  EXPECT_STREQ(fsound_error_text(20), "Unknown error");
  EXPECT_STREQ(fsound_error_text(-1), "Unknown error");
}

TEST_F(SoundBinding, MusicFromMemoryIsTracedWithItsAddressModeAndLength) {
  const char data[] = "not really mp3";
  // 14 is the length of the text without its terminating zero. A name is given as well to show
  // that the bytes win: the calls hold a single open, from memory.
  ASSERT_TRUE(music.open(data, 14, "ignored.mp3"));
  EXPECT_TRUE(music.clock_running());
  EXPECT_EQ(library.calls,
            (std::vector<std::string>{"init 44100 32 0", "stream_open <memory> 32811 14"}));
  char expected[128];
  // The address is printed with the same %p as in the trace. The expected text stops after the
  // equals sign, which leaves the returned handle unchecked.
  std::snprintf(expected, sizeof expected, "Called: FSOUND_Stream_OpenFile(%p, 32811, 14) = ",
                static_cast<const void*>(data));
  const std::string trace = read_text(trace_path);
  EXPECT_NE(trace.find("Called: FSOUND_Init(44100, 32, 0) = 1\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(expected), std::string::npos) << trace;
}

TEST_F(SoundBinding, StartRewindsPlaysOnAnyChannelAndSetsThePan) {
  const char data[] = "x";
  ASSERT_TRUE(music.open(data, 1, ""));
  library.calls.clear();
  music.start();
  // The rewind comes before play, so music that was already partly played starts at 0, and the pan
  // comes last because it needs the channel that play returns.
  EXPECT_EQ(library.calls, (std::vector<std::string>{"set_time 0", "play -1", "pan 7 -1"}));
  library.time = 1234;
  EXPECT_EQ(music.position(), 1234);
  library.calls.clear();
  music.stop();
  music.close();
  // The stream is closed before the library it was opened from.
  EXPECT_EQ(library.calls, (std::vector<std::string>{"stop", "stream_close", "close"}));
  EXPECT_FALSE(music.clock_running());
}

TEST_F(SoundBinding, MusicFileIsTriedAsStoredThenByItsBareName) {
  // Only the bare name opens, so the stored path fails first and the part after the last backslash
  // is tried next. The second try also uses another mode, 131115 instead of 43.
  library.openable = {"music.mp3"};
  ASSERT_TRUE(music.open(nullptr, 0, "C:\\demo\\music.mp3"));
  EXPECT_EQ(library.calls, (std::vector<std::string>{"init 44100 32 0",
                                                     "stream_open C:\\demo\\music.mp3 43 0",
                                                     "stream_open music.mp3 131115 0"}));
  music.close();
  // Drops the calls of the first open and its close, so the count of 2 below is one init and one
  // stream_open.
  library.calls.clear();
  library.openable = {"sub/dir/tune.mp3"};
  ASSERT_TRUE(music.open(nullptr, 0, "sub/dir/tune.mp3"));
  EXPECT_EQ(library.calls.size(), 2u) << "found as stored: no second try";

  music.close();
  library.openable.clear();
  EXPECT_FALSE(music.open(nullptr, 0, "/nowhere/gone.mp3"));
  EXPECT_FALSE(music.clock_running());
}

TEST_F(SoundBinding, MusicThatDoesNotDecodeSaysWhyAndLeavesTheSteadyClock) {
  struct CaseC {
    const char* what;
    bool from_memory;
    std::vector<std::string> openable;
    int error;  // what the library says after a failed open
    std::string failure;
  };
  const std::string steady = ": playing on the steady clock, without sound";
  const CaseC cases[] = {
      {"garbage given as bytes", true, {}, 10, "the music does not decode (Unknown file format)" + steady},
      {"a named file that cannot be read", false, {}, 11,
       "the music file sub/tune.mp3 cannot be played (Error loading file)" + steady},
      {"a named file that is not there", false, {}, 9, ""},
      {"music that plays", false, {"sub/tune.mp3"}, 0, ""},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    // Opening from memory fails in every case here, so success can only come from a name in
    // openable.
    library.open_memory = false;
    library.openable = c.openable;
    library.error = c.error;
    const bool opened = c.from_memory ? music.open("junk", 4, "") : music.open(nullptr, 0, "sub/tune.mp3");
    // An empty failure text alone does not mean success. The file that is not there (error 9)
    // gives false with no text, so the error of the case has to be 0 as well.
    EXPECT_EQ(opened, c.failure.empty() && c.error == 0);
    EXPECT_EQ(music.failure(), c.failure);
    EXPECT_EQ(music.clock_running(), opened) << "without a stream the counter runs the demo";
    // All cases share the fixture's one MusicC, so each is closed before the next open.
    music.close();
  }
}

TEST_F(SoundBinding, NoMusicAtAllIsSuccessWithoutAStream) {
  // Neither bytes nor a name is a valid setup, so open returns true. The result therefore does not
  // tell whether a stream exists; clock_running() does.
  EXPECT_TRUE(music.open(nullptr, 0, ""));
  EXPECT_FALSE(music.clock_running()) << "the counter clock runs the demo";
  library.calls.clear();
  music.start();
  EXPECT_EQ(music.position(), 0);
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(SoundBinding, FailingInitialisationShowsTheLibrarysErrorText) {
  library.init_result = 0;
  // Code 3 has a text of its own and 42 has none, so both the lookup and its fallback must reach
  // the error output.
  for (const auto& [code, text] : std::vector<std::pair<int, std::string>>{
           {3, "Error initializing output device."}, {42, "Unknown error"}}) {
    library.error = code;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(music.open("x", 1, ""));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FMOD Error: " + text), std::string::npos) << err;
    EXPECT_FALSE(music.clock_running());
  }
  library.calls.clear();
  music.close();
  EXPECT_TRUE(library.calls.empty()) << "a library that never started is not closed";
}

TEST_F(SoundBinding, CloseWritesNoLineEndSoTheNextPieceContinuesTheLine) {
  ASSERT_TRUE(music.open("x", 1, ""));
  music.close();
  sound_call::get_error();
  const std::string trace = read_text(trace_path);
  // The close piece has no result and no line end, and pieces are appended, so the next call lands
  // on the same line. Whoever reads the trace line by line must allow for that.
  EXPECT_NE(trace.find("Called: FSOUND_Close()Called: FSOUND_GetError() = 0\n"), std::string::npos)
      << trace;
}

TEST_F(SoundBinding, UnboundLibraryPlaysWithoutMusicAndCallsNothing) {
  // Replaces the fixture's fake with a default table, which counts as unbound. The fake library
  // stays in place, so a call that still reached it would show in its list.
  bound_sound_table() = SoundTableC{};
  EXPECT_FALSE(sound_library_bound());
  EXPECT_FALSE(music.open("x", 1, "music.mp3"));
  EXPECT_FALSE(music.clock_running());
  EXPECT_TRUE(library.calls.empty());
  // The traced calls fail instead of calling through a null entry.
  EXPECT_EQ(sound_call::init(44100, 32, 0), 0);
  EXPECT_EQ(sound_call::stream_open("x", 0, 0), nullptr);
  // The failed result is -1 and not 0, unlike init, because 0 could be taken for a channel.
  EXPECT_EQ(sound_call::stream_play(-1, nullptr), -1);
}

TEST_F(SoundBinding, TraceLinesOfAnyLengthAreWrittenWhole) {
  const std::string long_text(1000, 'a');
  // The bar after the 1000 letters shows that the end of the text is not cut off, and the exact
  // comparison shows that trace_line adds no line end of its own.
  trace_line("%s|", long_text.c_str());
  EXPECT_EQ(read_text(trace_path), long_text + "|");
}

TEST_F(SoundBinding, DemoClockFollowsTheMusicWhenItPlays) {
  ASSERT_TRUE(music.open("x", 1, ""));
  DemoClockC clock(music);
  library.calls.clear();
  // 2048 ticks at 2048 ticks a second are 1000 ms. The music's own start rewinds to 0, so the
  // clock's seek has to follow it, or the start position would be lost.
  clock.start(2048, 2048.0);  // one second in
  EXPECT_EQ(library.calls,
            (std::vector<std::string>{"set_time 0", "play -1", "pan 7 -1", "set_time 1000"}));
  // The clock returns the stream's time as it is, 4321, and does not add the 1000 it started from.
  library.time = 4321;
  EXPECT_EQ(clock.read(), 4321);
}

TEST(DemoClock, CountsFromTheStartPositionWithoutMusic) {
  bound_sound_table() = SoundTableC{};
  MusicC music;
  DemoClockC clock(music);
  // Taken before the clock starts, so elapsed covers at least the time the clock has counted and
  // can serve as the upper bound.
  const auto before = std::chrono::steady_clock::now();
  // 1024 ticks at 2048 a second are 500 ms, the value the first read may not fall below.
  clock.start(1024, 2048.0);  // half a second in
  const std::int32_t first = clock.read();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::int32_t second = clock.read();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - before)
                           .count();
  EXPECT_GE(first, 500);
  // One millisecond less than the sleep, because the times are cut to whole milliseconds. The
  // bound below allows one more for the same reason.
  EXPECT_GE(second - 500, 29);
  EXPECT_LE(second - 500, elapsed + 1);
}

// fmod.so itself, bound by name as demo binds it in the file modes.
TEST(SoundLibrary, RealModulePlaysMusicFromMemoryOnTheDummyDriver) {
  // SDL's dummy driver needs no sound hardware. It has to be chosen before the library opens its
  // output.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path module = fs::path(KORV_BIN_DIR) / "fmod.so";
  const fs::path chirp = fs::path(KORV_SOURCE_DIR) / "tests/fixtures/sound/chirp_1500ms.mp3";
  if (!fs::exists(module) || !fs::exists(chirp)) {
    GTEST_SKIP() << "fmod.so or the chirp fixture is missing";
  }
  void* library = korv::open_library(module.c_str());
  ASSERT_NE(library, nullptr) << korv::library_error();
  ASSERT_TRUE(bind_sound_from_library(library));
  ASSERT_TRUE(sound_library_bound());
  std::ifstream in(chirp, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  MusicC music;
  ASSERT_TRUE(music.open(bytes.data(), static_cast<std::int32_t>(bytes.size()), ""));
  ASSERT_TRUE(music.clock_running());
  DemoClockC clock(music);
  clock.start(0, 2048.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  const std::int32_t position = clock.read();
  // The bounds are wide on purpose: after a sleep of 120 ms the music must have moved, but a slow
  // start or a late wake-up must not fail the test.
  EXPECT_GT(position, 50);
  EXPECT_LT(position, 1500);
  music.stop();
  music.close();
  EXPECT_FALSE(music.clock_running());
  // The table is shared by the whole process, so it is emptied for the tests that follow.
  bound_sound_table() = SoundTableC{};
}

TEST(DemoClock, PausesAndSeeksOnTheCounterWithoutMusic) {
  bound_sound_table() = SoundTableC{};
  MusicC music;
  DemoClockC clock(music);
  clock.start(0, 2048.0);
  clock.pause();
  clock.seek(5000);
  EXPECT_EQ(clock.read_ticks(), 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(clock.read_ticks(), 5000) << "a paused clock holds";
  const auto resumed = std::chrono::steady_clock::now();
  clock.resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::int32_t playing = clock.read_ticks();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
  // 30 ms are 61.44 ticks, so 60 leaves a little room for rounding.
  EXPECT_GE(playing, 5000 + 60);  // 30 ms at 2048 ticks a second
  EXPECT_LE(playing, 5000 + static_cast<std::int32_t>(elapsed * 2048.0) + 1);
  // A seek while running goes on from the new time; a seek below 0 stops at 0.
  clock.seek(100);
  // 2048 / 5 is 409 ticks, about 200 ms of delay allowed between the seek and the read.
  EXPECT_LT(clock.read_ticks(), 100 + 2048 / 5);
  EXPECT_GE(clock.read_ticks(), 100);
  clock.pause();
  clock.seek(-50);
  EXPECT_EQ(clock.read_ticks(), 0);
}

TEST(DemoClock, FrameOfATickIsTheFirstThatReadsBackAsThatTick) {
  // Tempos whose ticks fall between milliseconds: a seek in milliseconds would land
  // on the tick before.
  struct Tempo {
    int beats_per_minute;
    int subdivision;
  };
  for (const Tempo tempo : {Tempo{120, 4}, Tempo{130, 4}, Tempo{128, 2}, Tempo{97, 3}, Tempo{60, 1}}) {
    const double ticks_per_second = clock_ticks_per_second(tempo.beats_per_minute, tempo.subdivision);
    // The largest tick checks the width of the arithmetic: 10000000 times a rate of 44100 is
    // 4.41e11, far beyond 32 bits.
    for (const std::int32_t ticks : {0, 1, 2, 1023, 1024, 123457, 10000000}) {
      SCOPED_TRACE(std::to_string(tempo.beats_per_minute) + " bpm, tick " + std::to_string(ticks));
      const std::int64_t frame = DemoClockC::frame_of_ticks(ticks, ticks_per_second);
      // Turns a frame back into a tick by cutting the fraction. At 44100 frames and 2218.67 ticks
      // a second, frame 20 gives 1.006 and so tick 1, while frame 19 gives 0.956 and so tick 0;
      // the frame of tick 1 is 20.
      const auto tick_of = [&](std::int64_t f) {
        return static_cast<std::int64_t>(static_cast<double>(f) * ticks_per_second / MusicC::kMixingRate);
      };
      EXPECT_EQ(tick_of(frame), ticks);
      if (frame > 0) {
        EXPECT_LT(tick_of(frame - 1), ticks);
      }
    }
  }
}

// The music follows the clock's seeks to the frame of the scene time, paused or playing,
// and the clock reads its time back from the music.
TEST(SoundLibrary, SeeksOfTheDemoClockPutTheMusicOnTheFrameOfTheTick) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path module = fs::path(KORV_BIN_DIR) / "fmod.so";
  const fs::path chirp = fs::path(KORV_SOURCE_DIR) / "tests/fixtures/sound/chirp_1500ms.mp3";
  if (!fs::exists(module) || !fs::exists(chirp)) {
    GTEST_SKIP() << "fmod.so or the chirp fixture is missing";
  }
  void* library = korv::open_library(module.c_str());
  ASSERT_NE(library, nullptr) << korv::library_error();
  ASSERT_TRUE(bind_sound_from_library(library));
  // Without frame positions a seek could only be given in milliseconds, too coarse for the exact
  // frames checked below.
  ASSERT_TRUE(sound_call::has_stream_positions());
  const fs::path trace = fs::temp_directory_path() /
                         ("korv_seek_trace_" + std::to_string(::getpid()) + ".txt");
  fs::remove(trace);
  setenv("KORV_SOUND_TRACE", trace.c_str(), 1);
  std::ifstream in(chirp, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MusicC music;
  ASSERT_TRUE(music.open(bytes.data(), static_cast<std::int32_t>(bytes.size()), ""));
  // 130 beats per minute: 2218.67 ticks a second, ticks between milliseconds.
  const double ticks_per_second = clock_ticks_per_second(130, 4);
  DemoClockC clock(music);
  clock.start(0, ticks_per_second);
  constexpr std::int64_t kSlack = MusicC::kMixingRate / 5;  // scheduling on a busy machine
  // The last tick, 3001, is about 1.35 seconds in, so each seek stays within the 1500 ms chirp.
  for (const std::int32_t ticks : {1, 1000, 2219, 3001}) {
    SCOPED_TRACE(ticks);
    const std::int64_t frame = DemoClockC::frame_of_ticks(ticks, ticks_per_second);
    // The end of the traced SetPosition call: the frame asked for and the result 1. The stream's
    // address before it changes from run to run and is left out.
    const std::string asked = ", " + std::to_string(frame) + ") = 1\n";
    // Paused: the clock holds the tick and the music goes there when play resumes.
    clock.pause();
    clock.seek(ticks);
    EXPECT_EQ(clock.read_ticks(), ticks);
    clock.resume();
    // The music is already playing when it is asked, so it may be past the frame but never before
    // it.
    std::int64_t heard = music.position_frame();
    EXPECT_GE(heard, frame);
    EXPECT_LT(heard, frame + kSlack);
    EXPECT_NE(read_text(trace).find("Called: FSOUND_Stream_SetPosition"), std::string::npos);
    EXPECT_NE(read_text(trace).find(asked), std::string::npos) << read_text(trace);
    // Empties the trace, so the check after the next seek cannot be met by the line of this one.
    fs::remove(trace);
    // Playing: the same from a seek on the fly.
    clock.seek(0);
    // The seek to 0 has just moved the music away, so finding it at the frame again is the work of
    // this seek.
    clock.seek(ticks);
    heard = music.position_frame();
    EXPECT_GE(heard, frame);
    EXPECT_LT(heard, frame + kSlack);
    EXPECT_GE(clock.read_ticks(), ticks);
    EXPECT_NE(read_text(trace).find(asked), std::string::npos) << read_text(trace);
    fs::remove(trace);
  }
  music.stop();
  music.close();
  unsetenv("KORV_SOUND_TRACE");
  fs::remove(trace);
  bound_sound_table() = SoundTableC{};
}

}  // namespace
