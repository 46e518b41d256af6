/*
 * Checks two helpers for showing raw bytes as text: printable_text turns control characters,
 * backslashes and invalid UTF-8 into visible escapes, and hex_bytes lists bytes in hex.
 */
#include "platform/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, EscapesWhatATerminalWouldActOn) {
  struct CaseC {
    const char* what;
    std::string in;
    std::string out;
  };
  // The C1 input is split into two literals because the \x9b escape would otherwise take in the
  // digits 31.
  const CaseC cases[] = {
      {"plain text stays", "wood.png", "wood.png"},
      {"an escape sequence is shown, not sent", "a\x1b[2Jb", "a\\x1b[2Jb"},
      {"line ends and tabs", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"a NUL no longer cuts the text", std::string("ab\0cd", 5), "ab\\x00cd"},
      {"the escape character itself", "C:\\maps", "C:\\\\maps"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"valid UTF-8 stays", "B\xc3\xa4r \xe2\x82\xac \xf0\x9f\x8c\x8a", "B\xc3\xa4r \xe2\x82\xac \xf0\x9f\x8c\x8a"},
      {"a C1 control in UTF-8 form", "a\xc2\x9b" "31m", "a\\xc2\\x9b31m"},
      {"a lone continuation byte", "a\x80z", "a\\x80z"},
      {"a sequence cut at the end", "a\xe2\x82", "a\\xe2\\x82"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
  };
  for (const CaseC& c : cases) {
    EXPECT_EQ(korv::printable_text(c.in), c.out) << c.what;
  }
}

TEST(PrintableText, HexBytesStopsAtItsLimit) {
  const unsigned char bytes[] = {0x00, 0x1b, 0xff, 0x41};
  EXPECT_EQ(korv::hex_bytes(bytes, sizeof(bytes)), "00 1b ff 41");
  // With a limit of 2, two of the four bytes are shown and dots mark the cut.
  EXPECT_EQ(korv::hex_bytes(bytes, sizeof(bytes), 2), "00 1b...");
  EXPECT_EQ(korv::hex_bytes(bytes, 0), "");
}

}  // namespace
