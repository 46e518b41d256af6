/*
 * Checks the line-based block reader on short texts: which lines reach a keyword's handler, how
 * blocks nobody takes are skipped, how counted lists end, and which messages are noted. read()
 * treats its text as the body of a block that is already open, so a lone closing brace ends it.
 * Nested blocks call read_body again, and all levels move the same reader forward and fill the
 * same Reading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wzr/text/block_reader.h"
#include "wzr/text/line_scan.h"

namespace {

// Reads text as the body of one block whose table knows "*A" (recorded), "*B" (which
// declines every line) and "*SUB" (a nested block read with the same table); returns
// what "*A" saw, where the reading stopped, and the messages.
struct Reading {
  std::vector<std::string> seen;
  bool closed = false;
  std::string next;  // the line after the block
  std::vector<std::string> messages;
  bool ended_inside_block = false;
};

void read_body(BlockReaderC& reader, Reading& reading, int depth) {
  // The depth in front shows which level took the line: "*A in" inside one "*SUB" is recorded as
  // "1*A in".
  auto a = [&](std::string_view line) { reading.seen.push_back(std::to_string(depth) + std::string(line)); };
  // Returning false declines the line, which is then treated like an unknown one. The other two
  // handlers return nothing, which counts as taking it.
  auto b = [](std::string_view) { return false; };
  // The opening line is already consumed here, so the nested call starts inside the block and
  // reads through its closing brace; the outer level goes on after that.
  auto sub = [&](std::string_view) { read_body(reader, reading, depth + 1); };
  const bool closed = reader.read_block({{"*A", a}, {"*B", b}, {"*SUB", sub}});
  // Inner levels return first; their result must not stand for the outermost block.
  if (depth == 0) {
    reading.closed = closed;
  }
}

Reading read(const std::string& text) {
  BlockReaderC reader;
  reader.set_text(text);
  Reading reading;
  read_body(reader, reading, 0);
  reading.next = std::string(reader.next_line());
  reading.messages = reader.messages();
  reading.ended_inside_block = reader.ended_inside_block();
  return reading;
}

// The note about the block that line opened_at opened and the text did not close.
std::string unclosed(int opened_at) {
  // Lines count from 1, so 0 names the block that was open before the text began.
  return "the file ends inside a block (the one opened at line " + std::to_string(opened_at) +
         "): the scene is incomplete";
}

TEST(BlockReader, ReadsOneBlock) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> seen;
    bool closed;
    std::string next;
    std::vector<std::string> messages;
  };
  // Handlers get the line with its leading blanks, as "0\t *A\t4" shows. A skipped block is left
  // at its matching brace, not at the first one.
  const std::vector<Case> cases = {
      {"keywords go to their handlers", "*A 1\n*C 2\n*A 3\n}\nafter", {"0*A 1", "0*A 3"}, true, "after", {}},
      {"the keyword is the first word only", "x *A\n\t *A\t4\n}\n", {"0\t *A\t4"}, true, "", {}},
      {"an unknown block is skipped whole", "*X {\n*A in\n{\n}\n*A in\n}\n*A out\n}\nafter",
       {"0*A out"}, true, "after", {}},
      {"a known block reads itself", "*SUB {\n*A in\n}\n*A out\n}\nafter", {"1*A in", "0*A out"},
       true, "after", {}},
      {"a declined line that opens a block is skipped", "*B {\n*A in\n}\n*A out\n}\n", {"0*A out"},
       true, "", {}},
      {"a declined line is passed over", "*B 1\n*A out\n}\n", {"0*A out"}, true, "", {}},
      {"a closing brace may carry words", "} # end\nafter", {}, true, "after", {}},
      {"the text ends inside the block", "*A 1\n", {"0*A 1"}, false, "", {unclosed(0)}},
      {"the text ends inside a skipped block", "*A 1\n*X {\n*A in\n", {"0*A 1"}, false, "", {unclosed(2)}},
      // The innermost block, where the text ended, is the one named.
      {"an unclosed block is noted once", "*SUB {\n*SUB {\n", {}, false, "", {unclosed(2)}},
  };
  for (const Case& c : cases) {
    const Reading reading = read(c.text);
    EXPECT_EQ(reading.seen, c.seen) << c.what;
    EXPECT_EQ(reading.closed, c.closed) << c.what;
    EXPECT_EQ(reading.next, c.next) << c.what;
    EXPECT_EQ(reading.messages, c.messages) << c.what;
    // A block left open here means that the text ran out, so the two flags are opposites.
    EXPECT_EQ(reading.ended_inside_block, !c.closed) << c.what;
  }
}

// Messages quote the file's text: what would act on a terminal is escaped.
TEST(BlockReader, MessagesAreMadePrintable) {
  BlockReaderC reader;
  reader.set_text("*A \"\x1b[2J\"\n");
  // The escape byte has to come out as the four characters \x1b, while the quotes around it stay.
  reader.read_statements({{"*A", [&](std::string_view line) {
                             reader.add_line_message("\"" + std::string(quoted_text(line)) + "\" is odd");
                           }}});
  EXPECT_EQ(reader.messages(), std::vector<std::string>{"line 1: \"\\x1b[2J\" is odd"});
}

TEST(BlockReader, TopLevelMayEndWithTheText) {
  BlockReaderC reader;
  reader.set_text("*A\n*X {\n}\n");
  int seen = 0;
  // False says that no closing brace was met. At top level that is the normal end, so no message
  // follows.
  EXPECT_FALSE(reader.read_statements({{"*A", [&](std::string_view) { ++seen; }}}));
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(reader.messages().empty());
}

TEST(BlockReader, CountedLists) {
  struct Case {
    const char* what;
    std::string text;
    int count;
    bool complete;
    std::vector<std::string> elements;
    std::string next;
  };
  // Elements are taken by count, and one further line is read as the closing one. In the last case
  // the element is there but that line is not, so the list is incomplete.
  const std::vector<Case> cases = {
      {"count lines, then the closing line", "a\nb\n}\nafter", 2, true, {"a", "b"}, "after"},
      {"no elements", "}\nafter", 0, true, {}, "after"},
      {"a negative count reads none", "}\nafter", -3, true, {}, "after"},
      {"the text ends inside the list", "a\n", 2, false, {"a"}, ""},
      {"the text ends before the closing line", "a\n", 1, false, {"a"}, ""},
  };
  for (const Case& c : cases) {
    BlockReaderC reader;
    reader.set_text(c.text);
    std::vector<std::string> elements;
    EXPECT_EQ(reader.read_counted_list(c.count, [&](std::string_view e) { elements.emplace_back(e); }),
              c.complete)
        << c.what;
    EXPECT_EQ(elements, c.elements) << c.what;
    EXPECT_EQ(std::string(reader.next_line()), c.next) << c.what;
    EXPECT_EQ(reader.messages().empty(), c.complete) << c.what;
  }
}

TEST(BlockReader, MessagesNameTheLineAndStopAtTheLimit) {
  BlockReaderC reader;
  reader.set_text("one\ntwo\n");
  reader.next_line();
  reader.next_line();
  // The first kMaxMessages are kept and the three beyond are only counted. finish_messages() then
  // adds one line with that count, hence a size of kMaxMessages + 1.
  for (std::size_t i = 0; i < BlockReaderC::kMaxMessages + 3; ++i) {
    reader.add_line_message("bad");
  }
  reader.finish_messages();
  ASSERT_EQ(reader.messages().size(), BlockReaderC::kMaxMessages + 1);
  EXPECT_EQ(reader.messages().front(), "line 2: bad");
  EXPECT_EQ(reader.messages().back(), "3 more problems");
}

}  // namespace
