// The key list that controllers and time segments share: locate, the key in force at a
// time, at the ends, between keys, on keys sharing a time, and after a key was moved
// with its own set_time; and the list's copy, which owns fresh keys.
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "animation/keys/key_list.h"

namespace {

void fill(KeyListC& list, std::initializer_list<i32> times) {
  for (i32 time : times) {
    KeyC* key = KeyC::create_new();
    key->set_time(time);
    list.append(key);
  }
  list.sort();
}

TEST(KeyList, LocateFindsTheKeyInForce) {
  struct Case {
    const char* what;
    std::initializer_list<i32> times;
    i32 time;
    std::size_t index;
  };
  const Case cases[] = {
      {"one key, before it", {10}, 5, 0},
      {"one key, after it", {10}, 50, 0},
      {"before the first key", {0, 100, 200}, -5, 0},
      {"on the first key", {0, 100, 200}, 0, 0},
      {"inside the first segment", {0, 100, 200}, 99, 0},
      {"on an inner key", {0, 100, 200}, 100, 1},
      {"on the last key", {0, 100, 200}, 200, 2},
      {"after the last key", {0, 100, 200}, 1 << 30, 2},
      {"on keys sharing a time: the last of them", {0, 50, 50, 50, 100}, 50, 3},
      {"first keys sharing a time: the first", {0, 0, 100}, 0, 0},
      {"last keys sharing a time: the last", {0, 100, 100}, 100, 2},
      {"extreme times", {-2147483647 - 1, 0, 2147483647}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyListC list;
    fill(list, c.times);
    EXPECT_EQ(list.locate(c.time), c.index);
    list.release_all();
  }
}

TEST(KeyList, LocateSeesAKeyMovedSinceTheTimesWereRead) {
  KeyListC list;
  fill(list, {0, 100, 200, 300, 400});
  list[2]->set_time(150);  // still in order, but the cached times say 200
  EXPECT_EQ(list.locate(160), 2u);
  EXPECT_EQ(list.locate(149), 1u);
  list.release_all();
}

TEST(KeyList, CopyMakesKeysOfItsOwnAndShareDoesNot) {
  KeyListC source;
  fill(source, {0, 10});
  KeyListC copy;
  copy.copy_from(source, true);
  KeyListC shared;
  shared.share(source);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_NE(copy[0], source[0]);
  EXPECT_EQ(copy[1]->get_time(), 10);
  EXPECT_EQ(shared[0], source[0]);
  shared.forget_all();
  copy.release_all();
  source.release_all();
}

}  // namespace
