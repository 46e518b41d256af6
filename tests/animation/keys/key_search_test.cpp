/*
 * Compares the key search with plain scans, first on bare arrays of times and then through a
 * controller's interpolated values. The random inputs come from generators with fixed seeds, so a
 * failing round can be repeated. Narrow time ranges produce many keys at one time, where picking
 * the wrong neighbour is easiest.
 */
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "animation/keys/controller.h"
#include "animation/keys/key_search.h"
#include "animation/keys/value_key.h"

namespace {

TEST(KeySearch, BinarySearchFindsTheSameKeyAsTheLinearScan) {
  std::mt19937 random(42);
  for (int round = 0; round < 300; ++round) {
    const int count = 2 + static_cast<int>(random() % 70);
    // Narrow time ranges make many keys share a time.
    const int spread = round % 3 == 0 ? 8 : 2000;
    std::vector<i32> times(count);
    for (i32& time : times) {
      time = static_cast<i32>(random() % spread) - spread / 2;
    }
    std::sort(times.begin(), times.end());
    // Only times strictly between the first and last key are searched. If all keys share one time
    // the loop body does not run.
    for (i32 time = times.front() + 1; time < times.back(); ++time) {
      ASSERT_EQ(find_next_key(times.data(), count, time),
                find_next_key_linear(times.data(), count, time))
          << "round " << round << " time " << time;
    }
  }
}

TEST(KeySearch, UnsortedKeysStayInRange) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const int count = 2 + static_cast<int>(random() % 20);
    std::vector<i32> times(count);
    for (i32& time : times) {
      time = static_cast<i32>(random() % 100);
    }
    const i32 time = static_cast<i32>(random() % 100);
    // Without order there is no right answer to compare with, but a result from 1 to count - 1
    // keeps both found - 1 and found usable as indexes.
    const int found = find_next_key(times.data(), count, time);
    EXPECT_GE(found, 1);
    EXPECT_LE(found, count - 1);
  }
}

TEST(KeySearch, SegmentAtARepeatedTimeStartsAtTheLastKeyOfThatTime) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FLOAT));
  const std::pair<i32, float> keys[] = {{10, 1.0f}, {20, 2.0f}, {20, 3.0f}, {30, 4.0f}};
  for (const auto& [time, value] : keys) {
    auto* key = dynamic_cast<ValueKeyC*>(controller->add_key(time));
    key->set_value(&value);
    key->set_flags(KEY_LINEAR);
  }
  // At 20 the segment runs from the second key at that time, so its value 3 counts. At 25 it is
  // halfway to 4, and at 15 halfway from 1 to the first key at 20, whose value is 2.
  float value = 0.0f;
  controller->get_float(&value, 20);
  EXPECT_EQ(value, 3.0f);
  controller->get_float(&value, 25);
  EXPECT_EQ(value, 3.5f);
  controller->get_float(&value, 15);
  EXPECT_EQ(value, 1.5f);
}

// Linear and hold segments evaluated with the segment picked by a scan of the keys as
// the controller lists them.
float scan_and_interpolate(ControllerC& controller, i32 time) {
  // Needs at least two keys and a time after the first key and before the last. The first key
  // strictly later than the time ends the segment, so its start is at or before the time and the
  // division below never sees a zero length, even among repeated times.
  const int count = controller.get_key_count();
  int next = count - 1;
  for (int i = 1; i < count; ++i) {
    if (controller.get_key(i)->get_time() > time) {
      next = i;
      break;
    }
  }
  auto* p = dynamic_cast<ValueKeyC*>(controller.get_key(next - 1));
  auto* n = dynamic_cast<ValueKeyC*>(controller.get_key(next));
  float pv = 0.0f;
  float nv = 0.0f;
  p->get_value(&pv);
  n->get_value(&nv);
  if ((p->get_flags() & KEY_HOLD) != 0) {
    return pv;
  }
  const float u = static_cast<float>(time - p->get_time()) /
                  static_cast<float>(n->get_time() - p->get_time());
  return pv + u * (nv - pv);
}

TEST(KeySearch, ControllerPicksTheScannedSegment) {
  std::mt19937 random(99);
  for (int round = 0; round < 100; ++round) {
    ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FLOAT));
    const int count = 2 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      auto* key = dynamic_cast<ValueKeyC*>(
          controller->add_key(static_cast<i32>(random() % (round % 2 == 0 ? 30 : 3000))));
      const float value = static_cast<float>(random() % 1000);
      key->set_value(&value);
      key->set_flags(random() % 4 == 0 ? KEY_HOLD : KEY_LINEAR);
    }
    const i32 start = controller->get_start_time();
    const i32 end = controller->get_end_time();
    for (i32 time = start + 1; time < end; ++time) {
      float value = 0.0f;
      controller->get_float(&value, time);
      // The comparison is exact, so the scan's arithmetic has to round just as the controller's
      // does; a rearranged formula could fail here.
      ASSERT_EQ(value, scan_and_interpolate(*controller, time)) << round << " " << time;
    }
  }
}

}  // namespace
