#include <gtest/gtest.h>

#include "animation/plugin/class_id.h"

namespace {

TEST(ClassIdentifier, EqualOnlyWhenBothHalvesAre) {
  struct Case {
    ClassIdentifierC a, b;
    bool equal;
  } const cases[] = {
      {{0, 11}, {0, 11}, true},
      {{0, 11}, {1, 11}, false},  // first halves differ
      {{0, 11}, {0, 12}, false},  // second halves differ
      {{0x12c4aa04, 0xea423b32}, {0x12c4aa04, 0xea423b33}, false},
      {{}, {0, 0}, true},  // the default is the null identifier
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.get_first() << "," << c.a.get_second();
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

}  // namespace
