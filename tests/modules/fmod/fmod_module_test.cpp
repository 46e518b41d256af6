// fmod.so loaded and bound by name, the way the player binds its sound library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "animation/sound/sound_table.h"
#include "platform/dynamic_library.h"
#include "tests/modules/fmod/sound_test_files.h"

namespace {

using namespace std::chrono_literals;

// Loads the library once for the whole suite and shares the table, so the state of the sound
// system passes from one test to the next unless it is closed.
class FmodModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SDL's dummy driver needs no sound hardware. It has to be chosen before a test calls init.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    library_ = korv::open_library(KORV_BIN_DIR "/fmod.so");
    ASSERT_NE(library_, nullptr) << korv::library_error();
    // library_ is static, so the lambda needs no capture.
    bind_sound_table(table_, [](const char* name) { return korv::find_library_symbol(library_, name); });
  }

  void TearDown() override {
    // Init is refused while the system is open, so each test must end closed. The pointer is null
    // if the binding in SetUpTestSuite never happened.
    if (table_.close != nullptr) table_.close();
  }

  // Stays open after the last test, since the entries of table_ point into it.
  static void* library_;
  static SoundTableC table_;
};

void* FmodModule::library_ = nullptr;
SoundTableC FmodModule::table_;

TEST_F(FmodModule, ExportsTheTenCallsAndNothingOfItsInside) {
  // The casts to void* let entries with different signatures share one loop.
  for (void* entry : {reinterpret_cast<void*>(table_.stream_close), reinterpret_cast<void*>(table_.stream_open),
                      reinterpret_cast<void*>(table_.get_error), reinterpret_cast<void*>(table_.init),
                      reinterpret_cast<void*>(table_.close), reinterpret_cast<void*>(table_.stream_play),
                      reinterpret_cast<void*>(table_.stream_set_time), reinterpret_cast<void*>(table_.stream_get_time),
                      reinterpret_cast<void*>(table_.stream_stop), reinterpret_cast<void*>(table_.set_pan)}) {
    EXPECT_NE(entry, nullptr);
  }
  // SoundSystemC::init(int, int, unsigned int) and the module's copy of the debug log.
  EXPECT_EQ(korv::find_library_symbol(library_, "_ZN12SoundSystemC4initEiij"), nullptr);
  EXPECT_EQ(korv::find_library_symbol(library_, "_ZN4korv10debug_logfEPKcz"), nullptr);
}

TEST_F(FmodModule, PlaysMusicFromMemoryTheWayThePlayerDoes) {
  ASSERT_EQ(table_.init(44100, 32, 0), 1);
  EXPECT_EQ(table_.get_error(), 0);
  // A second init is refused with error 1 while the first stays in force.
  EXPECT_EQ(table_.init(44100, 32, 0), 0);
  EXPECT_EQ(table_.get_error(), 1);

  const auto music = sound_test::read_bytes(sound_test::CHIRP);
  // With 0x802B the first argument is the data itself and the last its size; the calls with 0x2B
  // pass a path and 0.
  FSOUND_STREAM* stream = table_.stream_open(reinterpret_cast<const char*>(music.data()), 0x802B,
                                             static_cast<int>(music.size()));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(table_.stream_set_time(stream, 0), 1);
  const int channel = table_.stream_play(-1, stream);
  ASSERT_GE(channel, 0);
  EXPECT_EQ(table_.set_pan(channel, -1), 1);
  int last = 0;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(5ms);
    const int position = table_.stream_get_time(stream);
    ASSERT_GE(position, last);
    last = position;
  }
  // Twenty sleeps of 5 ms last at least 100 ms; 95 leaves a little slack.
  EXPECT_GE(last, 95);
  EXPECT_EQ(table_.stream_stop(stream), 1);
  const int stopped = table_.stream_get_time(stream);
  EXPECT_GE(stopped, last);
  std::this_thread::sleep_for(20ms);
  // The wait before this would show a position that still runs after the stop.
  EXPECT_EQ(table_.stream_get_time(stream), stopped);
  EXPECT_EQ(table_.stream_close(stream), 1);
  table_.close();
  // The path is good, so the refusal comes from the closed system alone.
  EXPECT_EQ(table_.stream_open(sound_test::CHIRP.c_str(), 0x2B, 0), nullptr);
  EXPECT_EQ(table_.get_error(), 2);
}

TEST_F(FmodModule, FileNameInAMissingFolderOpensByItsBareName) {
  ASSERT_EQ(table_.init(44100, 32, 0), 1);
  EXPECT_EQ(table_.stream_open("/no/such/folder/chirp_1500ms.mp3", 0x2B, 0), nullptr);
  EXPECT_EQ(table_.get_error(), 9);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(KORV_SOURCE_DIR "/tests/fixtures/sound");
  FSOUND_STREAM* stream = table_.stream_open("chirp_1500ms.mp3", 0x2002B, 0);
  // Restored before the assertion, which would leave the test on failure with the process still in
  // the fixture folder.
  std::filesystem::current_path(previous);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(table_.get_error(), 0);
  EXPECT_EQ(table_.stream_close(stream), 1);
}

}  // namespace
