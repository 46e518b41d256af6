// A track filled with add_key_after_last is the track add_key leaves, key by key: the
// same keys, values and tangents, stored as the same bytes, for every value type, flag
// mix and range mode, and for times that are not after the last key.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "animation/keys/controller.h"
#include "animation/keys/value_key.h"
#include "tests/animation/keys/chunk_buffer.h"

namespace {

Bytes save_bytes(ControllerC& controller) {
  BufferChunkSaver saver;
  EXPECT_EQ(controller.save(&saver), CHUNK_OK);
  return saver.bytes();
}

struct TrackCase {
  const char* name;
  i32 type;
  i32 before;
  i32 after;
  int count;
  bool mixed_flags;      // linear, smooth and hold keys, and shaped ones, at random
  int out_of_order_every;  // every n-th key goes before the last one; 0 for none
};

const TrackCase kCases[] = {
    {"float smooth", CONTROLLER_FLOAT, RANGE_HOLD, RANGE_HOLD, 60, false, 0},
    {"float mixed", CONTROLLER_FLOAT, RANGE_HOLD, RANGE_HOLD, 120, true, 0},
    {"vector2 mixed, loop", CONTROLLER_VECTOR2, RANGE_LOOP, RANGE_LOOP, 120, true, 0},
    {"vector3 mixed, repeat then loop", CONTROLLER_VECTOR3, RANGE_REPEAT, RANGE_LOOP, 90, true, 0},
    {"colour mixed, loop then hold", CONTROLLER_COLOR, RANGE_LOOP, RANGE_HOLD, 90, true, 0},
    {"int", CONTROLLER_INT, RANGE_HOLD, RANGE_REPEAT, 50, true, 0},
    {"float, some out of order", CONTROLLER_FLOAT, RANGE_LOOP, RANGE_LOOP, 80, true, 7},
    {"vector2, every one out of order", CONTROLLER_VECTOR2, RANGE_HOLD, RANGE_LOOP, 30, true, 1},
    {"few keys", CONTROLLER_FLOAT, RANGE_LOOP, RANGE_LOOP, 3, true, 0},
};

TEST(KeyAppendingTest, FillsTheTrackAddKeyFills) {
  for (const TrackCase& track : kCases) {
    SCOPED_TRACE(track.name);
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(seed);
      ModulePtr<ControllerC> by_add(ControllerC::create_new(track.type));
      ModulePtr<ControllerC> by_append(ControllerC::create_new(track.type));
      ASSERT_NE(by_add.get(), nullptr);
      ASSERT_NE(by_append.get(), nullptr);
      for (ControllerC* controller : {by_add.get(), by_append.get()}) {
        controller->set_before_mode(track.before);
        controller->set_after_mode(track.after);
      }
      std::mt19937 random(seed);
      std::uniform_real_distribution<float> value(-50.0f, 50.0f);
      std::uniform_real_distribution<float> shape(-1.0f, 1.0f);
      const u32 flag_choices[] = {KEY_SMOOTH, KEY_LINEAR, KEY_HOLD};
      i32 time = 0;
      for (int i = 0; i < track.count; ++i) {
        const bool back = track.out_of_order_every != 0 && i % track.out_of_order_every == 0 && time > 1;
        const i32 at = back ? static_cast<i32>(random() % static_cast<unsigned>(time)) : (time += 1 + random() % 40);
        float values[ValueKeyC::MAX_CHANNELS];
        for (float& v : values) {
          v = value(random);
        }
        const u32 flags = track.mixed_flags ? flag_choices[random() % 3] : KEY_SMOOTH;
        const float tension = track.mixed_flags ? shape(random) : 0.0f;
        const float bias = track.mixed_flags ? shape(random) : 0.0f;
        auto* added = dynamic_cast<ValueKeyC*>(by_add->add_key(at));
        auto* appended = dynamic_cast<ValueKeyC*>(by_append->add_key_after_last(at));
        ASSERT_NE(added, nullptr);
        ASSERT_NE(appended, nullptr);
        // Both tracks already agree before the key gets its own fields.
        ASSERT_EQ(save_bytes(*by_add), save_bytes(*by_append)) << "key " << i;
        for (ValueKeyC* key : {added, appended}) {
          key->set_value(values);
          key->set_flags(flags);
          key->set_tension(tension);
          key->set_bias(bias);
        }
      }
      by_add->update_tangents();
      by_append->update_tangents();
      EXPECT_EQ(by_add->get_key_count(), track.count);
      EXPECT_EQ(save_bytes(*by_add), save_bytes(*by_append));
    }
  }
}

}  // namespace
