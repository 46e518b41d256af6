// Reading a project text's values: what each accepts, and the JSON path and wording of
// the one line a wrong value gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tools/korv/project_text.h"

namespace {

using project_build::Json;
using project_build::ProjectErrorC;

// "path: message" of the mistake the reading throws, or "" when it throws none.
std::string mistake(const std::function<void()>& read) {
  // Only ProjectErrorC is caught; another exception type escapes and fails the test. A reading
  // that wrongly succeeds gives "", which matches none of the expected lines.
  try {
    read();
  } catch (const ProjectErrorC& error) {
    return error.path + ": " + error.message;
  }
  return "";
}

TEST(ProjectText, WrongValuesNameTheirPathAndWhatWasExpected) {
  struct Case {
    const char* what;
    std::function<void()> read;
    const char* expected;
  };
  // This is the largest 64-bit unsigned value. Cut down to 32 signed bits it would become -1, a
  // number in range, so the check must come before the conversion.
  const Json big_unsigned = Json::parse("18446744073709551615");
  // Several inputs sit just past a limit: the bytes c4 80 are U+0100, one above the last character
  // allowed; 256 letters are one more than fits; 1e39 exceeds the largest float, about 3.4e38.
  // Errors inside a container extend the path they were given, so a missing "scene" under "$" is
  // reported at "$.scene".
  const Case cases[] = {
      {"a number for a text", [] { project_build::text_at(Json(3), "$.name"); },
       "$.name: expected a string, found a number"},
      {"an array's size is said", [] { project_build::object_at(Json::array({1, 2}), "$.scene"); },
       "$.scene: expected an object, found an array of 2"},
      {"a fraction for a whole number", [] { project_build::int32_at(Json(2.5), "$.size[0]"); },
       "$.size[0]: expected a whole number, found a number"},
      {"the largest unsigned number is out of range, not wrapped",
       [&] { project_build::int32_at(big_unsigned, "$.length"); },
       "$.length: expected a whole number from -2147483648 to 2147483647"},
      {"a negative number for an unsigned one", [] { project_build::uint32_at(Json(-1), "$.flags"); },
       "$.flags: expected a whole number from 0 to 4294967295"},
      {"a float too large", [] { project_build::float_at(Json(1e39), "$.v"); },
       "$.v: expected a number a float can hold"},
      {"a hexadecimal number without 0x", [] { project_build::hex_at(Json("0b"), "$.class[0]"); },
       "$.class[0]: expected a hexadecimal number such as \"0x0000000b\""},
      {"more than eight hexadecimal digits", [] { project_build::hex_at(Json("0x123456789"), "$.c"); },
       "$.c: expected a hexadecimal number such as \"0x0000000b\""},
      {"a character above U+00FF in a stored text",
       [] { project_build::stored_text(Json("\xc4\x80"), "$.music"); },
       "$.music: expected a text whose characters are bytes (U+0000 to U+00FF)"},
      {"a stored text as long as a name buffer",
       [] { project_build::stored_text(Json(std::string(256, 'a')), "$.name"); },
       "$.name: expected a text shorter than 256 bytes"},
      {"a missing member", [] { project_build::required(Json::object(), "scene", "$"); },
       "$.scene: missing"},
      {"an unknown member names the known ones",
       [] { project_build::check_keys(Json::parse(R"({"name": 1, "colr": 2})"), "$", {"name", "color"}); },
       "$.colr: unknown member (known: name, color)"},
      {"two numbers are no colour", [] { project_build::colour_at(Json::array({1, 0}), "$.background"); },
       "$.background: expected a colour [r, g, b] or [r, g, b, a], found an array of 2"},
      {"a list of the wrong length",
       [] { project_build::floats_at(Json::array({1, 2}), "$.v", 3); },
       "$.v: expected an array of 3 numbers, found an array of 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mistake(c.read), c.expected);
  }
}

TEST(ProjectText, GoodValuesReadAsStored) {
  // Characters up to U+00FF are one byte each, as the dump writes stored bytes.
  EXPECT_EQ(project_build::stored_text(Json("caf\xc3\xa9"), "$"), "caf\xe9");
  // The prefix and the digits are accepted in upper case too.
  EXPECT_EQ(project_build::hex_at(Json("0X0000000B"), "$"), 11u);
  // A colour of three numbers gets 1 as its fourth.
  EXPECT_EQ(project_build::colour_at(Json::array({1, 0.5, 0}), "$"), (std::vector<float>{1, 0.5f, 0, 1}));
  // The pair keeps its order: the first text becomes get_first(), the second get_second().
  const ClassIdentifierC id = project_build::class_id_at(Json::array({"0x18da039d", "0x00000001"}), "$");
  EXPECT_EQ(id.get_first(), 0x18da039du);
  EXPECT_EQ(id.get_second(), 1u);
}

TEST(ProjectText, NamesThatDifferOnlyInCaseAreOffered) {
  // Matches come in the order of the given list, with their own spelling.
  EXPECT_EQ(project_build::likely_names("camera", {"Camera", "Fov", "CAMERA"}),
            "; did you mean \"Camera\" or \"CAMERA\"?");
  // Without a match the result is empty, so it can be appended to a message unconditionally.
  EXPECT_EQ(project_build::likely_names("zoom", {"Camera", "Fov"}), "");
  // Lists the known names after the given words, then adds what likely_names() offers.
  EXPECT_EQ(project_build::name_choices("fov", {"Camera", "Fov"}, "it has"),
            " (it has: Camera, Fov); did you mean \"Fov\"?");
  EXPECT_EQ(project_build::name_choices("x", {}, "there are"), " (there are: none)");
  // Blanks and tabs go from both ends; those between the words stay.
  EXPECT_EQ(project_build::trimmed(" WZR 3D Scene \t"), "WZR 3D Scene");
}

// Checks parse_project_text() against Json::parse() on the same texts, above all on objects that
// repeat a name, at the top, nested, and among thousands of members.
TEST(ProjectText, ReadsWhatJsonParseReads) {
  std::string many = "{";
  // At i = 9 the name "0" is written again with [9], replacing the [0] from i = 0. The 3000
  // entries thus hold 2700 different names.
  for (int i = 0; i < 3000; ++i) {
    // Every tenth name comes again later: its first place, its last value.
    many += (i != 0 ? ", \"" : "\"") + std::to_string(i % 10 == 9 ? i - 9 : i) + "\": [" + std::to_string(i) + "]";
  }
  many += "}";
  const char* const texts[] = {
      R"({"a": 1, "b": {"c": [1, 2.5, -3, 18446744073709551615, true, null, "x"], "d": {}}, "e": []})",
      R"({"a": 1, "b": 2, "a": {"z": [1]}, "c": 3, "b": [4]})",
      R"([[], [{}], [[{"k": "v", "k": "w"}]]])",
      R"("just text")",
      "12",
  };
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  all.push_back(many);
  for (const std::string& text : all) {
    // The generated text runs to tens of thousands of characters, so a failure shows only its
    // beginning.
    SCOPED_TRACE(text.substr(0, 80));
    const Json read = project_build::parse_project_text(text);
    // Comparing the dumps checks the order in which members are written as well as their values.
    EXPECT_EQ(read.dump(), Json::parse(text).dump());
  }
}

TEST(ProjectText, ReadingBrokenTextThrowsWhatJsonParseThrows) {
  // The texts break off after a repeated name, leave an array open, lack a colon, are empty, or
  // hold a number too large for a double.
  for (const char* text : {R"({"a": 1, "a": )", "[1, 2", "{\"a\" 1}", "", "1e999999"}) {
    SCOPED_TRACE(text);
    std::string expected = "none";
    try {
      (void)Json::parse(text);
    } catch (const Json::exception& error) {
      expected = error.what();
    }
    std::string got = "none";
    try {
      (void)project_build::parse_project_text(text);
    } catch (const Json::exception& error) {
      got = error.what();
    }
    // Without this check, two readers that both accepted a broken text would agree on "none" and
    // pass.
    EXPECT_NE(got, "none");
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
