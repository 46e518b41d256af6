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
    std::vector<ModulePtr<KeyC>> owned;
    std::vector<KeyC*> keys;
    for (const i32 time : times) {
      owned.emplace_back(KeyC::create_new());
      owned.back()->set_time(time);
      keys.push_back(owned.back().get());
    }
    for (i32 time = times.front() + 1; time < times.back(); ++time) {
      ASSERT_EQ(find_next_key(keys.data(), count, time),
                find_next_key_linear(keys.data(), count, time))
          << "round " << round << " time " << time;
    }
  }
}

TEST(KeySearch, UnsortedKeysStayInRange) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const int count = 2 + static_cast<int>(random() % 20);
    std::vector<ModulePtr<KeyC>> owned;
    std::vector<KeyC*> keys;
    for (int i = 0; i < count; ++i) {
      owned.emplace_back(KeyC::create_new());
      owned.back()->set_time(static_cast<i32>(random() % 100));
      keys.push_back(owned.back().get());
    }
    const i32 time = static_cast<i32>(random() % 100);
    const int found = find_next_key(keys.data(), count, time);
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
  float value = 0.0f;
  controller->get_float(&value, 20);
  EXPECT_EQ(value, 3.0f);
  controller->get_float(&value, 25);
  EXPECT_EQ(value, 3.5f);
  controller->get_float(&value, 15);
  EXPECT_EQ(value, 1.5f);
}

}  // namespace
