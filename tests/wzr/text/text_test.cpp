/*
 * Pins down the lowest steps of reading a scene: cutting bytes into lines, and taking words,
 * numbers and quoted text out of one line. Most line cutting is tested through split, which drains
 * a SceneTextC. Numbers go through a LineScanC chain, with strtof as the reference where exact
 * rounding matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wzr/text/line_scan.h"
#include "wzr/text/scene_text.h"

namespace {

// at_end has to be asked before each call: next_line past the end returns an empty string, which
// looks the same as an empty line.
std::vector<std::string> split(const std::string& bytes) {
  SceneTextC text(bytes);
  std::vector<std::string> lines;
  while (!text.at_end()) {
    lines.emplace_back(text.next_line());
  }
  return lines;
}

TEST(SceneText, LineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string long_line(2500, 'x');
  // An end after the last line adds no empty line, and CR LF counts once: a, LF, LF, CR LF, CR, b
  // has four ends and gives five lines. The NUL case passes its length of 8, because a string
  // built from the bare literal would stop at the NUL.
  const std::vector<Case> cases = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"no end on the last line", "a\r\nb", {"a", "b"}},
      {"empty lines stay lines", "a\n\n\r\n\rb", {"a", "", "", "", "b"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"long line in pieces of 1000", long_line + "\n",
       {std::string(1000, 'x'), std::string(1000, 'x'), std::string(500, 'x')}},
      {"exactly 1000 keeps its end", std::string(1000, 'y') + "\r\nz",
       {std::string(1000, 'y'), "z"}},
      {"NUL ends the text of a line", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split(c.bytes), c.lines) << c.what;
  }
}

TEST(SceneText, CountsLines) {
  SceneTextC text("one\r\ntwo\nthree");
  text.next_line();
  text.next_line();
  // The number counts lines already handed out, so it is 2 before the third is read.
  EXPECT_EQ(text.line_number(), 2u);
  EXPECT_EQ(text.next_line(), "three");
  EXPECT_TRUE(text.at_end());
  EXPECT_EQ(text.next_line(), "");
}

TEST(LineScan, LineForms) {
  // The skipped word is not counted in converted. After a failed field the later ones are left
  // alone: 7 abc 2 converts one number and b stays 0, although the 2 could be read. Integers out
  // of range stop at the int32 limits, and floats too large become infinity.
  struct Case {
    const char* line;
    int converted;
    std::int32_t i;
    float a, b;
  };
  // "%*s %d %f %f"
  const Case cases[] = {
      {"*KEY 10 1.5 -2", 3, 10, 1.5f, -2.0f},
      {"*KEY\t+10\t+1.5e1 .25", 3, 10, 15.0f, 0.25f},
      {"*KEY 10 1.", 2, 10, 1.0f, 0.0f},           // "1." is a number
      {"*KEY 10", 1, 10, 0.0f, 0.0f},              // missing numbers stay 0
      {"*KEY x 1 2", 0, 0, 0.0f, 0.0f},            // a failed field stops the scan
      {"*KEY 7 abc 2", 1, 7, 0.0f, 0.0f},
      {"*KEY", 0, 0, 0.0f, 0.0f},
      {"", 0, 0, 0.0f, 0.0f},
      {"*KEY 99999999999 1e60 -1e-60", 3, 2147483647, INFINITY, -0.0f},
      {"*KEY -99999999999 +-1", 1, -2147483647 - 1, 0.0f, 0.0f},
      {"*KEY 3 1.#QNAN 4", 2, 3, 1.0f, 0.0f},  // as the C library reads it: "1." then stop
  };
  for (const Case& c : cases) {
    std::int32_t i = 0;
    float a = 0.0f;
    float b = 0.0f;
    LineScanC scan(c.line);
    scan.skip_word().read_int(i).read_float(a).read_float(b);
    EXPECT_EQ(scan.converted(), c.converted) << c.line;
    EXPECT_EQ(i, c.i) << c.line;
    EXPECT_EQ(a, c.a) << c.line;
    EXPECT_EQ(b, c.b) << c.line;
  }
}

TEST(LineScan, NumbersAreCorrectlyRounded) {
  // Values whose nearest float differs from a naive digit-by-digit conversion.
  const char* texts[] = {"0.1", "3.4028234e38", "1.17549435e-38", "0.300000011920928955078125",
                         "123456.789", "-7.0000005"};
  for (const char* text : texts) {
    float value = 0.0f;
    LineScanC(std::string("*V ") + text).skip_word().read_float(value);
    EXPECT_EQ(value, std::strtof(text, nullptr)) << text;
  }
}

// Short decimals ("%.4f" and the like, the bulk of every scene file) take a quicker
// path than the rest; both must give the bits strtof gives, and leave the scan at the
// same place.
TEST(LineScan, ShortDecimalsReadAsTheCLibraryReadsThem) {
  std::vector<std::string> texts = {"0", "-0", "-0.0000", "5.", "-.5", ".25", "0000001", "9999999",
                                    "16777217", "1677721.7", "0.0000001", "-0.00000001", "1.5e3",
                                    "2.5E-3", "12.5e", "1.2.3", "3.4028235"};
  std::uint32_t random = 12345;
  for (int i = 0; i < 20000; ++i) {
    random = random * 1664525u + 1013904223u;
    char text[32];
    const int decimals = static_cast<int>(random >> 29);  // 0 to 7
    // The divisor runs from 10 to 10000, so the magnitude stays below ten million, and with sign,
    // point and up to seven decimals the text fits the 32 bytes.
    const double magnitude = static_cast<double>(random % 100000000u) / std::pow(10.0, 1 + (random >> 30));
    std::snprintf(text, sizeof text, "%.*f", decimals, (random & 1) ? -magnitude : magnitude);
    texts.emplace_back(text);
  }
  for (const std::string& text : texts) {
    float value = 0.0f;
    std::int32_t after = 0;
    // The 7 is a marker. After "5." it is read as the next field, while "12.5e" stops at the e,
    // where no integer can be read, and after stays 0.
    LineScanC(std::string("*V ") + text + " 7").skip_word().read_float(value).read_int(after);
    char* end = nullptr;
    const float expected = std::strtof(text.c_str(), &end);
    std::uint32_t got_bits = 0;
    std::uint32_t expected_bits = 0;
    // Comparing bits tells -0 from 0, which == on floats would not.
    std::memcpy(&got_bits, &value, 4);
    std::memcpy(&expected_bits, &expected, 4);
    EXPECT_EQ(got_bits, expected_bits) << text;
    // Where strtof stopped, the next field is read from (or fails to read).
    EXPECT_EQ(after, *end == '\0' ? 7 : 0) << text;
  }
}

TEST(LineScan, Words) {
  EXPECT_EQ(first_word("\t *MESH_REF {"), "*MESH_REF");
  EXPECT_EQ(first_word("   "), "");
  EXPECT_EQ(first_word("}"), "}");
  EXPECT_TRUE(opens_block("*GROUP \"a\" {"));
  // Quotes give no shelter: a brace inside a name counts as opening a block.
  EXPECT_TRUE(opens_block("*NODE_NAME \"x{y\""));  // anywhere in the line
  EXPECT_FALSE(opens_block("}"));
}

// Text without quotes gives an empty result, a missing closing quote takes the rest of the line,
// and only the first pair counts. Long text is cut: 700 characters come back as 511.
TEST(LineScan, QuotedText) {
  EXPECT_EQ(quoted_text("*NODE_NAME \"Box01\""), "Box01");
  EXPECT_EQ(quoted_text("*NODE_NAME \"open to the end"), "open to the end");
  EXPECT_EQ(quoted_text("*NODE_NAME Box01"), "");
  EXPECT_EQ(quoted_text("*X \"a\" \"b\""), "a");
  const std::string long_name(700, 'n');
  EXPECT_EQ(quoted_text("*NODE_NAME \"" + long_name + "\"").size(), 511u);
}

}  // namespace
