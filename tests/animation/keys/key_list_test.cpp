// Finding the key in force at a time (at the ends, between keys, on keys sharing a
// time, after a key was moved in place), and the mark list's copy, which owns fresh
// keys, against its sharing, which owns none.
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "animation/keys/key_list.h"
#include "animation/keys/key_search.h"

namespace {

TEST(KeyList, LocateFindsTheKeyInForce) {
  struct Case {
    const char* what;
    std::vector<i32> times;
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
    EXPECT_EQ(locate_key(c.times.data(), c.times.size(), c.time), c.index);
  }
}

TEST(KeyList, LocateSeesAKeyMovedInPlace) {
  // Moved from 200 to 150 without a sort: still in order.
  std::vector<i32> times = {0, 100, 150, 300, 400};
  EXPECT_EQ(locate_key(times.data(), times.size(), 160), 2u);
  EXPECT_EQ(locate_key(times.data(), times.size(), 149), 1u);
  // Moved from 200 to 350, out of order: the scan decides.
  times = {0, 100, 350, 300, 400};
  EXPECT_EQ(locate_key(times.data(), times.size(), 200), 1u);
  EXPECT_EQ(locate_key(times.data(), times.size(), 360), 3u);
}

void fill(KeyListC& list, std::initializer_list<i32> times) {
  for (i32 time : times) {
    KeyC* key = KeyC::create_new();
    key->set_time(time);
    list.append(key);
  }
  list.sort();
}

TEST(KeyList, CopyMakesKeysOfItsOwnAndShareDoesNot) {
  KeyListC source(KeyListC::Role::own);
  fill(source, {10, 0});
  EXPECT_EQ(source[0]->get_time(), 0);
  KeyListC copy(KeyListC::Role::own);
  copy.copy_from(source);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_NE(copy[0], source[0]);
  EXPECT_EQ(copy[1]->get_time(), 10);
  {
    // A sharing list releases nothing when it goes.
    KeyListC shared(KeyListC::Role::snapshot);
    shared.share(source);
    EXPECT_EQ(shared[0], source[0]);
  }
  EXPECT_EQ(source[1]->get_time(), 10);
}

}  // namespace
