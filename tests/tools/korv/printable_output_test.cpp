// What korv prints of text that came from files: error lines and outlines never carry
// a control character to the terminal, and ordinary text, Windows paths included,
// reads as it was written.
#include <gtest/gtest.h>

#include <string>

#include "tools/korv/command.h"
#include "tools/korv/json_value.h"

namespace {

struct Case {
  const char* what;
  std::string in;
  std::string line;     // one_line(in)
  std::string outline;  // the outline of {"name": in}
};

TEST(PrintableOutput, ControlCharactersNeverReachTheTerminalRaw) {
  const Case cases[] = {
      {"plain text", "scene.wzr: texture maps/wood.png", "scene.wzr: texture maps/wood.png",
       "name: scene.wzr: texture maps/wood.png\n"},
      {"a Windows path keeps its backslashes", "C:\\maps\\wood.png", "C:\\maps\\wood.png",
       "name: C:\\maps\\wood.png\n"},
      {"an escape sequence", "\x1b[2Jred", "\\x1b[2Jred", "name: \\x1b[2Jred\n"},
      {"a terminal title sequence", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "name: \\x1b]0;owned\\x07\n"},
      {"line breaks", "first\nsecond\r\n", "first second", "name: first\\nsecond\\r\\n\n"},
      {"DEL", "a\x7f", "a\\x7f", "name: a\\x7f\n"},
      {"UTF-8 names stay", "K\xc3\xa4" "fer", "K\xc3\xa4" "fer", "name: K\xc3\xa4" "fer\n"},
      {"bytes of broken UTF-8", "\xff\xfe", "\xff\xfe", "name: \\xff\\xfe\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(one_line(c.in), c.line) << c.what;
    JsonValueC object = JsonValueC::object();
    object.set("name", c.in);
    EXPECT_EQ(object.to_outline(), c.outline) << c.what;
  }
}

}  // namespace
