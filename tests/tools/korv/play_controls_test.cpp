// korv play's keys and title: where each seek key lands, the time as the title shows
// it, and which stretch the loop key repeats.
#include <gtest/gtest.h>

#include "animation/keys/time_segment.h"
#include "animation/object/module_object.h"
#include "animation/time/time_base.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "tools/korv/play_controls.h"

namespace {

// 120 beats per minute, subdivision 4: a beat is 1024 ticks, a bar 4096, a second 2048.
PlayTimingC timing_of(std::int32_t length) {
  PlayTimingC timing;
  // At 120 beats per minute two beats of 1024 ticks pass in a second, hence 2048. Only the length
  // differs between the tests that call this.
  timing.ticks_per_second = 2048.0;
  timing.ticks_per_beat = 1024;
  timing.length = length;
  return timing;
}

// The target is the current tick plus or minus a step, held between 0 and length - 1.
TEST(PlayControls, SeekKeysMoveByBeatsAndBarsInsideTheScene) {
  struct Case {
    const char* what;
    char key;
    std::int32_t now;
    std::int32_t length;
    std::int32_t expected;
  };
  // From 1500 a bar on gives 1500 + 4096 = 5596. From 19000 it would give 23096, so it stops at
  // 19999. With length 0 the upper limit would be -1, and 0 wins. Near the largest tick the sum
  // doesn't fit 32 bits, yet the answer must still be length - 1.
  const Case cases[] = {
      {"a beat on", '>', 1500, 20000, 2524},
      {"a beat back", '<', 1500, 20000, 476},
      {"a bar on", ']', 1500, 20000, 5596},
      {"a bar back", '[', 5000, 20000, 904},
      {"home", 'h', 12345, 20000, 0},
      {"back past the start stops at 0", '<', 300, 20000, 0},
      {"a bar back from the start", '[', 0, 20000, 0},
      {"on past the end stops on the last tick", ']', 19000, 20000, 19999},
      {"an empty scene has only tick 0", '>', 0, 0, 0},
      {"no overflow near the largest tick", ']', 0x7ffffff0, 0x7fffffff, 0x7ffffffe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::int32_t> target = seek_target(c.key, c.now, timing_of(c.length));
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, c.expected);
  }
  // Keys that don't seek give no target at all, which differs from a target of 0.
  for (const char other : {' ', 'l', 'c', '3'}) {
    EXPECT_FALSE(seek_target(other, 100, timing_of(1000)).has_value()) << other;
  }
}

TEST(PlayControls, TitleTimeShowsTicksBarBeatAndSeconds) {
  struct Case {
    std::int32_t ticks;
    const char* expected;
  };
  // Bars and beats count from 1. Tick 11264 is two bars (8192) and three beats (3072), so bar 3
  // beat 4, and 11264 / 2048 is 5.5 seconds. Tick 1023 rounds to 0.500 seconds but is still in the
  // first beat.
  const Case cases[] = {
      {0, "tick 0 | bar 1:1 | 0.000 s"},
      {1023, "tick 1023 | bar 1:1 | 0.500 s"},
      {1024, "tick 1024 | bar 1:2 | 0.500 s"},
      {4096 * 2 + 1024 * 3, "tick 11264 | bar 3:4 | 5.500 s"},
      {4096 * 8, "tick 32768 | bar 9:1 | 16.000 s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(time_text(c.ticks, timing_of(100000)), c.expected);
  }
  // 128 beats per minute, subdivision 2: a beat is 512 ticks, a second 1092.27.
  PlayTimingC other;
  // 128 / 60 * 512 gives 1092.27. Five beats are 2560 ticks: one bar and one beat, shown as 2:2,
  // after 2.344 seconds.
  other.ticks_per_second = clock_ticks_per_second(128, 2);
  other.ticks_per_beat = 512;
  EXPECT_EQ(time_text(512 * 5, other), "tick 2560 | bar 2:2 | 2.344 s");
}

TEST(PlayControls, LoopTakesTheActiveSpanOfTheTopLayer) {
  ModulePtr<SceneC> scene(SceneC::create_new());
  // Layer 0 (drawn on top) plays [1000, 2000) and [5000, 6000) from an offset of 100;
  // layer 1 plays [0, 8000).
  LayerC* top = LayerC::create_new(scene.get());
  // Keys work in pairs, one starting a stretch and the next ending it; the offset below moves 900
  // and 1900 to 1000 and 2000.
  for (const std::int32_t mark : {900, 1900, 4900, 5900}) {
    top->get_time_segment()->add_key(mark);
  }
  top->get_time_segment()->set_offset(100);
  LayerC* back = LayerC::create_new(scene.get());
  back->get_time_segment()->add_key(0);
  back->get_time_segment()->add_key(8000);
  scene->add_layer(top);
  scene->add_layer(back);
  // The layer numbers in the table hold only if the layer added first is number 0.
  ASSERT_EQ(scene->get_layer(0), top);

  struct Case {
    std::int32_t time;
    std::uint32_t layer;
    std::int32_t from;
    std::int32_t to;
  };
  // Ends are exclusive: 1999 still belongs to the top layer, while 2000 falls through to layer 1.
  // At 5500 the second stretch is returned, not the whole range from 1000 to 6000.
  const Case cases[] = {
      {1000, 0, 1000, 2000}, {1999, 0, 1000, 2000}, {2000, 1, 0, 8000},
      {5500, 0, 5000, 6000}, {999, 1, 0, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const std::optional<LoopSpanC> span = layer_span_at(*scene, c.time);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(span->layer, c.layer);
    EXPECT_EQ(span->from, c.from);
    EXPECT_EQ(span->to, c.to);
  }
  // 8000 is the exclusive end of layer 1, and the top layer has stopped at 6000.
  EXPECT_FALSE(layer_span_at(*scene, 8000).has_value()) << "no layer plays there";
}

}  // namespace
