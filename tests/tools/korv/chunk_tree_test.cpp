// The raw chunk tree of korv dump --raw: known records' fields, nested chunks found by
// their shape, and damaged or hostile bytes.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/chunk_bytes.h"
#include "tools/korv/chunk_tree.h"

namespace {

// Checks how the chunk reader turns raw bytes into a tree, a list of problems and a table of
// classes. Each test assembles its own input with ChunkBytes, nesting builders to nest chunks, and
// hands the bytes to read_chunk_tree. The results are checked partly on the returned struct and
// partly by searching the JSON text that this helper makes, so key spelling and spacing in that
// text matter. No state passes between tests.
std::string tree_json(const ChunkTreeC& tree) { return tree.chunks.to_json(); }

TEST(ChunkTree, KnownRecordsShowTheirFieldsAndClasses) {
  // The id 0x1000 appears here and at the top of the document with different contents, so an id
  // alone does not say which fields a record has.
  ChunkBytes layer;
  layer.chunk(0x1000, 1, ChunkBytes().text("Back").u32(0x1c).chunk(0x1000, 2, ChunkBytes().u32(5)))
      .chunk(0x2000, 1, ChunkBytes().u32(0x18da039d).u32(0xa74b471f).text("X-Image").chunk(0x1000, 1));
  ChunkBytes document;
  document.magic()
      .chunk(0x1000, 0x10001, ChunkBytes().u32(0x11).u32(0xffffffff).text("maps"))
      .chunk(0x1000, 0x10000, ChunkBytes().u32(1).u32(2).text("Old Importer"))
      .chunk(0x2000, 0x10001, ChunkBytes().chunk(0x2000, 1, layer).chunk(0x2000, 1, layer));
  const ChunkTreeC tree = read_chunk_tree(document.bytes());
  EXPECT_TRUE(tree.magic_ok);
  EXPECT_TRUE(tree.problems.empty());
  const std::string json = tree_json(tree);
  EXPECT_NE(json.find("\"folder\": \"maps\""), std::string::npos);
  EXPECT_NE(json.find("\"class_name\": \"Old Importer\""), std::string::npos);
  EXPECT_NE(json.find("\"name\": \"Back\""), std::string::npos);
  // Stops the test here on a wrong count, since classes[1] below would otherwise read past the
  // end.
  ASSERT_EQ(tree.classes.size(), 2u);
  EXPECT_EQ(tree.classes[1].name, "X-Image");
  EXPECT_EQ(tree.classes[1].kind, "effect");
  // The layer is appended twice to the document, so its one effect counts as two records of a
  // single class.
  EXPECT_EQ(tree.classes[1].records, 2u);
}

TEST(ChunkTree, UnknownContentsAreChunksOnlyWhenTheyTileExactly) {
  ChunkBytes nested;
  nested.chunk(0x7001, 1, ChunkBytes().u32(1)).chunk(0x7002, 1);
  ChunkBytes document;
  // The second chunk puts four bytes ahead of the same nested chunks; u32(7) is stored low byte
  // first, hence the prefix 07 00 00 00 expected below.
  document.magic()
      .chunk(0x7000, 1, nested)                                   // chunks
      .chunk(0x7000, 1, ChunkBytes().u32(7).raw(nested.bytes().data(), nested.bytes().size()))  // u32 + chunks
      .chunk(0x7000, 1, ChunkBytes().fill(30));                  // data
  const ChunkTreeC tree = read_chunk_tree(document.bytes());
  const std::string json = tree_json(tree);
  EXPECT_NE(json.find("\"id\": \"0x7002\""), std::string::npos);
  EXPECT_NE(json.find("\"prefix\": \"07 00 00 00\""), std::string::npos);
  EXPECT_NE(json.find("\"data\": 30"), std::string::npos);
  EXPECT_TRUE(tree.problems.empty());
}

TEST(ChunkTree, DamagedBytesAreReportedNeverFollowed) {
  ChunkBytes good;
  good.magic().chunk(0x4000, 0x10001, ChunkBytes().text("music.mp3"));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool magic;
    std::size_t problems;
  };
  std::vector<std::uint8_t> truncated = good.bytes();
  // The chunk's size field still counts the three bytes removed here, so it reaches past the end
  // of the input.
  truncated.resize(truncated.size() - 3);
  std::vector<std::uint8_t> short_size = ChunkBytes().magic().header(0x1000, 1, 4).fill(8).bytes();
  // The string's length says 500 while only 3 bytes follow it in the chunk.
  std::vector<std::uint8_t> string_past_end =
      ChunkBytes().magic().chunk(0x4000, 0x10001, ChunkBytes().u16(500).fill(3)).bytes();
  const Case cases[] = {
      {"no magic", {'V', 'A', 'R'}, false, 1},
      {"a chunk cut short", truncated, true, 1},
      {"a size below the header", short_size, true, 1},
      {"a string longer than its chunk", string_past_end, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChunkTreeC tree = read_chunk_tree(c.bytes);
    EXPECT_EQ(tree.magic_ok, c.magic);
    EXPECT_EQ(tree.problems.size(), c.problems);
  }
}

// A file that is no document is shown by its first bytes, never as text.
TEST(ChunkTree, NoDocumentShowsItsFirstBytesInHex) {
  // The first six bytes form a terminal control sequence that sets the window title, so printing
  // them raw would act on the user's terminal.
  const std::vector<std::uint8_t> escape = {0x1b, ']', '0', ';', 'x', 0x07, 0x00, 'P', 'K', 0x03, 0x04,
                                            1, 2, 3, 4, 5, 6, 7, 8};
  const ChunkTreeC tree = read_chunk_tree(escape);
  ASSERT_EQ(tree.problems.size(), 1u);
  // Sixteen of the 19 bytes are listed, and the dots stand for the last three.
  EXPECT_NE(tree.problems[0].find("(it begins with 1b 5d 30 3b 78 07 00 50 4b 03 04 01 02 03 04 05...)"),
            std::string::npos)
      << tree.problems[0];
  EXPECT_NE(read_chunk_tree({}).problems.at(0).find("(it is empty)"), std::string::npos);
}

TEST(ChunkTree, DeepNestingAndRandomBytesStayBounded) {
  // 2000 chunks nested in each other: read to a fixed depth, the rest shown as data.
  std::vector<std::uint8_t> inner;
  // Builds from the inside out: the first pass wraps nothing, and each later one wraps all the
  // bytes so far.
  for (int level = 0; level < 2000; ++level) {
    ChunkBytes wrapped;
    wrapped.chunk(0x7000, 1, ChunkBytes().raw(inner.data(), inner.size()));
    inner = wrapped.bytes();
  }
  ChunkBytes deep;
  deep.magic().raw(inner.data(), inner.size());
  const ChunkTreeC tree = read_chunk_tree(deep.bytes());
  EXPECT_TRUE(tree.problems.empty());

  // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
  std::mt19937 random(99);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes = ChunkBytes().magic().bytes();
    const std::size_t size = random() % 400;
    for (std::size_t i = 0; i < size; ++i) {
      // Small values make plausible sizes and ids.
      bytes.push_back(static_cast<std::uint8_t>(random() % 4 == 0 ? random() : random() % 48));
    }
    const ChunkTreeC random_tree = read_chunk_tree(bytes);
    // Problems are allowed here; what counts is that reading returns for whatever follows the
    // magic.
    EXPECT_TRUE(random_tree.magic_ok);
  }
}

}  // namespace
