#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "animation/time/time_base.h"

namespace {

// The rate is bpm / 60 * subdivision * 256. For 150 and 3 that is 2.5 beats per second times 768
// ticks per beat, or 1920.
TEST(TimeBase, TickRateFollowsTempoAndSubdivision) {
  struct Case {
    std::int32_t bpm, subdivision;
    double ticks_per_second;
  } const cases[] = {
      {120, 4, 2048.0},  // the scene defaults: 1024 ticks per beat
      {90, 4, 1536.0},
      {60, 1, 256.0},  // one beat per second, 256 ticks per beat
      {150, 3, 1920.0},
  };
  for (const Case& c : cases) {
    TimeBaseC time(c.bpm, c.subdivision, 0);
    EXPECT_DOUBLE_EQ(time.ticks_per_second, c.ticks_per_second) << c.bpm << "/" << c.subdivision;
    EXPECT_DOUBLE_EQ(time.seconds_per_tick, 1.0 / c.ticks_per_second);
    EXPECT_EQ(time.get_playing(), 0u);
  }
}

// A count divided by its rate gives seconds, and seconds times the tick rate give ticks. Backwards
// at 90 and 4, 768 ticks / 1536 is half a second, or 15 events at 30 per second.
TEST(TimeBase, ConvertsEventCountsToTicksAndBack) {
  TimeBaseC time(120, 4, 0);
  EXPECT_DOUBLE_EQ(time.to_ticks(25, 25), 2048.0);  // 25 frames at 25 per second
  EXPECT_DOUBLE_EQ(time.from_ticks(2048, 60), 60.0);
  EXPECT_DOUBLE_EQ(time.to_ticks(100, 30), 100.0 / 30.0 * 2048.0);

  TimeBaseC slower(90, 4, 0);
  EXPECT_DOUBLE_EQ(slower.to_ticks(30, 30), 1536.0);
  EXPECT_DOUBLE_EQ(slower.from_ticks(768, 30), 15.0);
}

TEST(TimeBase, TimeSettingBChangesNoConversion) {
  TimeBaseC reference(120, 4, 0);
  // The comparisons below are exact, not approximate: the setting must not enter the arithmetic at
  // all.
  for (std::int32_t b : {2, 8}) {
    TimeBaseC time(120, 4, b);
    EXPECT_EQ(time.get_time_setting_b(), b);
    EXPECT_EQ(time.ticks_per_second, reference.ticks_per_second);
    EXPECT_EQ(time.to_ticks(37, 24), reference.to_ticks(37, 24));
    EXPECT_EQ(time.from_ticks(5000, 30), reference.from_ticks(5000, 30));
  }
}

TEST(TimeBase, ZeroTempoAndZeroRateStayFinite) {
  TimeBaseC stopped(0, 4, 0);
  EXPECT_EQ(stopped.ticks_per_second, 0.0);
  // The reciprocal of a zero rate is defined as 0 here, so no infinity spreads into later
  // products.
  EXPECT_EQ(stopped.seconds_per_tick, 0.0);
  EXPECT_EQ(stopped.from_ticks(100, 30), 0.0);
  TimeBaseC time(120, 4, 0);
  EXPECT_EQ(time.to_ticks(10, 0), 0.0);
}

// Modules built separately read the members directly: their places are fixed.
TEST(TimeBase, MemberLayoutIsFixed) {
  TimeBaseC time(120, 4, 2);
  const auto offset = [&](const void* member) {
    return static_cast<std::size_t>(static_cast<const char*>(member) -
                                    reinterpret_cast<const char*>(&time));
  };
  // The virtual table pointer comes first. The three 32-bit members end at +12, and the first
  // double starts at +16 because it is aligned to 8.
  EXPECT_EQ(offset(&time.beats_per_minute), sizeof(void*));
  EXPECT_EQ(offset(&time.beat_subdivision), sizeof(void*) + 4);
  EXPECT_EQ(offset(&time.time_setting_b), sizeof(void*) + 8);
  EXPECT_EQ(offset(&time.ticks_per_second), sizeof(void*) + 16);
  EXPECT_EQ(offset(&time.seconds_per_tick), sizeof(void*) + 24);
  EXPECT_EQ(offset(&time.playing), sizeof(void*) + 32);
}

TEST(TimeBase, ClockMillisecondsBecomeWholeTicks) {
  struct Case {
    double elapsed_ms;
    std::int32_t bpm, subdivision;
    std::int32_t ticks;
  } const cases[] = {
      {1000, 120, 4, 2048},
      {1000, 90, 4, 1536},
      {0.4, 120, 4, 0},  // truncated toward zero
      {10000, 120, 4, 20480},  // the default scene length: 10 seconds
      {79000, 120, 4, 161792},  // the embedded production ends at 79 seconds
      {78999, 120, 4, 161789},
  };
  // At 2.048 ticks per millisecond, 78999 ms make 161789.952 ticks, and the fraction is dropped,
  // not rounded.
  for (const Case& c : cases) {
    EXPECT_EQ(milliseconds_to_ticks(c.elapsed_ms, c.bpm, c.subdivision), c.ticks)
        << c.elapsed_ms << " ms at " << c.bpm << "/" << c.subdivision;
  }
}

// The clock keeps the player's 4.266666666666667 for 256 / 60; the time base divides
// once. Where the two round apart, frames timed by the clock land a tick earlier.
TEST(TimeBase, ClockRateKeepsThePlayersRounding) {
  struct Case {
    std::int32_t bpm, subdivision;
    double clock, tempo;  // clock_ticks_per_second, tempo_ticks_per_second
  } const cases[] = {
      {120, 4, 2048.0, 2048.0},  // the usual tempos agree to the last bit
      {130, 4, 2218.6666666666665, 2218.6666666666665},
      {23, 1, 98.13333333333333, 98.13333333333334},  // one unit in the last place apart
      {37, 3, 473.59999999999997, 473.6},
      {2000000000, 2000000000, 4e18 * 4.266666666666667, 256.0 * 4e18 / 60.0},  // no overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bpm) + "/" + std::to_string(c.subdivision));
    EXPECT_EQ(clock_ticks_per_second(c.bpm, c.subdivision), c.clock);
    EXPECT_EQ(tempo_ticks_per_second(c.bpm, c.subdivision), c.tempo);
    EXPECT_EQ(TimeBaseC(c.bpm, c.subdivision, 0).ticks_per_second, c.tempo);
  }
  // 9.375 s at 23 beats a minute is tick 920 exactly; the player's clock reads 919.
  EXPECT_EQ(milliseconds_to_ticks(9375, 23, 1), 919);
  EXPECT_EQ(milliseconds_to_ticks(1875, 37, 3), 887);
}

// The products here lie far outside 32 bits, so the result stops at the limit on the side of the
// tempo's sign.
TEST(TimeBase, ClockConversionOfAbsurdTempoIsClamped) {
  EXPECT_EQ(milliseconds_to_ticks(1e12, 2000000000, 2000000000), INT32_MAX);
  EXPECT_EQ(milliseconds_to_ticks(1e12, -2000000000, 2000000000), INT32_MIN);
}

}  // namespace
