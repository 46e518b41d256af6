#include "modules/fmod/music_clock.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace std::chrono_literals;
using TimeT = MusicClockC::TimeT;

constexpr int RATE = 44100;
constexpr std::int64_t BUFFER = 1024;
const TimeT T0 = TimeT{} + 1000s;

TimeT at_frames(double frames) {
  return T0 + std::chrono::nanoseconds(static_cast<std::int64_t>(frames * 1e9 / RATE));
}

TEST(MusicClock, SteadyClockFollowsTimeAndHoldsWhenStopped) {
  MusicClockC clock(RATE, MusicClockC::ModeE::STEADY, BUFFER);
  EXPECT_EQ(clock.position(T0), 0);
  clock.start(0, T0);
  EXPECT_EQ(clock.position_ms(T0 + 250ms), 250u);
  EXPECT_EQ(clock.position(T0 + 1s), RATE);
  clock.stop(T0 + 1500ms);
  EXPECT_EQ(clock.position_ms(T0 + 3s), 1500u);
  clock.start(0, T0 + 4s);  // resumes where it stopped
  EXPECT_EQ(clock.position_ms(T0 + 4100ms), 1600u);
}

TEST(MusicClock, SetPositionIsTheOnlyWayBack) {
  MusicClockC clock(RATE, MusicClockC::ModeE::STEADY, BUFFER);
  clock.set_position(RATE * 5, T0);
  EXPECT_EQ(clock.position_ms(T0), 5000u);
  clock.start(0, T0);
  EXPECT_EQ(clock.position_ms(T0 + 1s), 6000u);
  clock.set_position(RATE, T0 + 1s);  // a seek back while playing
  EXPECT_EQ(clock.position_ms(T0 + 1s), 1000u);
  EXPECT_EQ(clock.position_ms(T0 + 1200ms), 1200u);
  // A reading taken with an older time stamp does not go back.
  EXPECT_EQ(clock.position_ms(T0 + 1100ms), 1200u);
}

TEST(MusicClock, SamplesClockIsWhatTheDevicePlayedInterpolated) {
  MusicClockC clock(RATE, MusicClockC::ModeE::SAMPLES, BUFFER);
  clock.start(0, T0);
  EXPECT_EQ(clock.position(T0 + 50ms), 0);  // nothing handed to the device yet
  // Callbacks exactly on time, each filling one buffer with music.
  for (int k = 0; k < 100; ++k) {
    const TimeT callback = at_frames(k * BUFFER);
    clock.on_callback(k * BUFFER, BUFFER, BUFFER, callback);
    // At a callback the device has one buffer queued: it plays frame k * BUFFER.
    EXPECT_NEAR(clock.position(callback), k * BUFFER, 1);
    EXPECT_NEAR(clock.position(at_frames(k * BUFFER + 300)), k * BUFFER + 300, 1);
  }
}

TEST(MusicClock, SamplesClockNeverPassesWhatTheDeviceWasHanded) {
  MusicClockC clock(RATE, MusicClockC::ModeE::SAMPLES, BUFFER);
  clock.start(0, T0);
  clock.on_callback(0, BUFFER, BUFFER, at_frames(0));
  // The next callback is very late: the position waits at the end of what was handed.
  EXPECT_EQ(clock.position(at_frames(10 * BUFFER)), BUFFER);
  // When it comes, the device frame count goes on from there.
  clock.on_callback(BUFFER, BUFFER, BUFFER, at_frames(10 * BUFFER));
  EXPECT_EQ(clock.position(at_frames(10 * BUFFER)), BUFFER);
  EXPECT_EQ(clock.position(at_frames(10 * BUFFER + 100)), BUFFER + 100);
}

TEST(MusicClock, SamplesClockHoldsWhileTheDecoderIsBehindAndGoesOnAfterTheEnd) {
  MusicClockC clock(RATE, MusicClockC::ModeE::SAMPLES, BUFFER);
  clock.start(5000, T0);  // after a seek to frame 5000
  clock.on_callback(0, BUFFER, BUFFER, at_frames(0));
  clock.on_callback(BUFFER, BUFFER, 512, at_frames(BUFFER));  // the decoder fell behind
  EXPECT_EQ(clock.position(at_frames(BUFFER)), 5000 + BUFFER);
  clock.on_callback(2 * BUFFER, BUFFER, 0, at_frames(2 * BUFFER));
  EXPECT_EQ(clock.position(at_frames(2 * BUFFER)), 5000 + BUFFER + 512);  // silence: holds
  EXPECT_EQ(clock.position(at_frames(3 * BUFFER)), 5000 + BUFFER + 512);
  clock.on_callback(3 * BUFFER, BUFFER, BUFFER, at_frames(3 * BUFFER));  // music again
  EXPECT_NEAR(clock.position(at_frames(3 * BUFFER + 200)), 5000 + BUFFER + 512 + 200, 1);
  // The music ends 100 frames into the next buffer; the silence after it is time.
  const std::int64_t last_frame = 5000 + BUFFER + 512 + BUFFER + 100;
  clock.on_callback(4 * BUFFER, BUFFER, 100, at_frames(4 * BUFFER));
  clock.set_ended(true);
  EXPECT_NEAR(clock.position(at_frames(4 * BUFFER + 100)), last_frame, 1);
  EXPECT_NEAR(clock.position(at_frames(4 * BUFFER + 600)), last_frame + 500, 1);
  for (int k = 5; k < 50; ++k) clock.on_callback(k * BUFFER, BUFFER, 0, at_frames(k * BUFFER));
  EXPECT_NEAR(clock.position(at_frames(49 * BUFFER + 10)), last_frame + 45 * BUFFER - 90, 1);
}

TEST(MusicClock, PlayAfterTheEndGoesOnInTime) {
  MusicClockC clock(RATE, MusicClockC::ModeE::SAMPLES, BUFFER);
  clock.set_position(RATE, T0);
  clock.start(RATE, T0);
  clock.on_callback(0, BUFFER, 0, at_frames(0));  // nothing left to play
  clock.set_ended(true);
  EXPECT_EQ(clock.position(at_frames(0)), RATE);
  clock.on_callback(BUFFER, BUFFER, 0, at_frames(BUFFER));
  EXPECT_NEAR(clock.position(at_frames(BUFFER + 50)), RATE + BUFFER + 50, 1);
}

TEST(MusicClock, JitteryCallbacksNeverMoveTheClockBack) {
  MusicClockC clock(RATE, MusicClockC::ModeE::SAMPLES, BUFFER);
  clock.start(0, T0);
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> jitter(-300.0, 300.0);  // frames, about 7 ms
  std::int64_t last = 0;
  for (int k = 0; k < 2000; ++k) {
    const double callback = k * BUFFER + jitter(random);
    clock.on_callback(k * BUFFER, BUFFER, BUFFER, at_frames(callback));
    for (double read = callback; read < callback + BUFFER; read += 97) {
      const std::int64_t position = clock.position(at_frames(read));
      ASSERT_GE(position, last);
      // Late callbacks hold the clock back by their lateness, early ones not at all.
      EXPECT_NEAR(static_cast<double>(position), read, 700.0);
      last = position;
    }
  }
}

TEST(MusicClock, RestartAfterStopGoesOnFromTheNextFrameTheDeviceGets) {
  MusicClockC clock(RATE, MusicClockC::ModeE::SAMPLES, BUFFER);
  clock.start(0, T0);
  clock.on_callback(0, BUFFER, BUFFER, at_frames(0));
  clock.on_callback(BUFFER, BUFFER, BUFFER, at_frames(BUFFER));
  clock.stop(at_frames(BUFFER + 100));
  EXPECT_EQ(clock.position(at_frames(9 * BUFFER)), BUFFER + 100);
  // The stream had handed out 2 * BUFFER frames; play goes on from there.
  clock.start(2 * BUFFER, at_frames(10 * BUFFER));
  EXPECT_EQ(clock.position(at_frames(10 * BUFFER)), 2 * BUFFER);
  clock.on_callback(7 * BUFFER, BUFFER, BUFFER, at_frames(10 * BUFFER));
  EXPECT_NEAR(clock.position(at_frames(10 * BUFFER + 10)), 2 * BUFFER + 10, 1);
}

}  // namespace
