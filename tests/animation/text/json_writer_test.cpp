// The one JSON writer: how strings and numbers are written, the two layouts, and a
// sink that receives exactly what a string would hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "animation/text/json_writer.h"

namespace {

TEST(JsonWriter, StringsAreEscapedOneWay) {
  struct Case {
    const char* what;
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"plain", "Box01", R"("Box01")"},
      {"empty", "", R"("")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"the short escapes", "\n\r\t", R"("\n\r\t")"},
      {"other control bytes", std::string("\x01\x1b\x7f", 3), R"("\u0001\u001b\u007f")"},
      {"a zero byte inside", std::string("a\0b", 3), R"("a\u0000b")"},
      // Each byte above 127 is the code point of its number, UTF-8 or not.
      {"a Latin-1 byte", "caf\xe9", R"("caf\u00e9")"},
      {"UTF-8 of e acute", "caf\xc3\xa9", R"("caf\u00c3\u00a9")"},
      {"a lone continuation byte", "\x80", R"("\u0080")"},
      {"the highest byte", "\xff", R"("\u00ff")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_string(c.text), c.json) << c.what;
  }
}

TEST(JsonWriter, NumbersTakeTheFewestDigitsThatReadBack) {
  struct Case {
    const char* what;
    std::string json;
    const char* expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"a float tenth", json_number(0.1f), "0.1"},
      {"a double tenth", json_number(0.1), "0.1"},
      {"the float tenth widened", json_number(static_cast<double>(0.1f)), "0.10000000149011612"},
      {"a whole float", json_number(4.0f), "4"},
      {"negative zero", json_number(-0.0f), "-0"},
      {"a small float", json_number(1e-7f), "1e-07"},
      {"the largest float", json_number(std::numeric_limits<float>::max()), "3.4028235e+38"},
      {"a third", json_number(1.0f / 3.0f), "0.33333334"},
      {"NaN", json_number(nan), "null"},
      {"infinity", json_number(std::numeric_limits<double>::infinity()), "null"},
      {"minus infinity", json_number(-std::numeric_limits<float>::infinity()), "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.json, c.expected) << c.what;
  }
  // Every float comes back exactly.
  for (const float value : {0.785398185f, 1.5e-30f, 123456.789f, -2.5e-3f}) {
    EXPECT_EQ(std::stof(json_number(value)), value) << json_number(value);
  }
}

// Writes one document with both layouts nested in each other, and empty containers.
void write_sample(JsonWriterC& writer) {
  writer.begin_object();
  writer.key("name").string("Box\"01");
  writer.key("at").integer(-800);
  writer.key("ok").boolean(true);
  writer.key("none").null();
  writer.key("position").begin_array(JsonLayout::one_line);
  writer.number(1.5f).number(0.1f).number(-2.0f).end_array();
  writer.key("nodes").begin_array();
  writer.begin_object(JsonLayout::one_line).key("id").integer(0).key("kind").string("plain").end_object();
  writer.begin_object(JsonLayout::one_line).end_object();
  writer.begin_array().end_array();
  writer.raw("{\"made\": \"elsewhere\"}");
  writer.end_array();
  writer.key("empty").begin_object().end_object();
  writer.end_object();
}

TEST(JsonWriter, LinesAndOneLineLayoutsNest) {
  std::string out;
  JsonWriterC writer(out);
  write_sample(writer);
  EXPECT_EQ(writer.depth(), 0u);
  EXPECT_EQ(out,
            "{\n"
            "  \"name\": \"Box\\\"01\",\n"
            "  \"at\": -800,\n"
            "  \"ok\": true,\n"
            "  \"none\": null,\n"
            "  \"position\": [1.5, 0.1, -2],\n"
            "  \"nodes\": [\n"
            "    {\"id\": 0, \"kind\": \"plain\"},\n"
            "    {},\n"
            "    [],\n"
            "    {\"made\": \"elsewhere\"}\n"
            "  ],\n"
            "  \"empty\": {}\n"
            "}");
}

TEST(JsonWriter, ASinkReceivesWhatAStringWouldHold) {
  std::string whole;
  JsonWriterC to_string(whole);
  write_sample(to_string);
  std::string pieces;
  int calls = 0;
  JsonWriterC to_sink([&](std::string_view piece) {
    pieces.append(piece);
    ++calls;
  });
  write_sample(to_sink);
  EXPECT_EQ(pieces, whole);
  EXPECT_GT(calls, 1);  // streamed, not gathered
}

TEST(JsonWriter, AppendsAfterWhatTheStringHeld) {
  std::string out = "prefix ";
  JsonWriterC writer(out);
  writer.begin_array(JsonLayout::one_line).integer(1).string("\xe9").end_array();
  EXPECT_EQ(out, "prefix [1, \"\\u00e9\"]");
  // An end without a begin writes nothing.
  writer.end_array();
  EXPECT_EQ(out, "prefix [1, \"\\u00e9\"]");
}

}  // namespace
