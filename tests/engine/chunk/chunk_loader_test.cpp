// The file and memory chunk readers, run side by side over the same documents.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/chunk/file_chunk_loader.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "tests/support/chunk_bytes.h"

namespace {

// Runs one set of chunk documents through two readers, one over a temporary file and one over a
// heap block, and checks that both give the same chunks, values and statuses except where a test
// names a difference. Documents are built in memory, opened through the fixture, then either
// walked into a text trace that is compared whole or stepped through call by call. Tests that loop
// over cases tear the fixture down after each one, so no case sees the loader or status of the one
// before. A second fixture holds the tests that only make sense for a real file, such as buffer
// refills and oversized sources.
enum class Source { kFile, kMemory };

// Supplies the suffix of each parameterised test's name, so a failure reads as "/File" or
// "/Memory" instead of a bare index.
std::string source_name(const testing::TestParamInfo<Source>& info) {
  return info.param == Source::kFile ? "File" : "Memory";
}

// The standard load loop every object runs. Ids from 100 up hold nested chunks; id 7
// holds a u32 and id 9 a string, both read; every other chunk is left unread. The
// trace lists "id.version(size)" per chunk.
u32 walk(ChunkLoaderC& loader, std::string& trace) {
  u32 r = loader.open_chunk();
  while (r == CHUNK_OK) {
    const u32 id = loader.get_chunk_id();
    // A space goes between siblings only: none at the very start and none right after an opening
    // bracket, so an empty container prints as "[]".
    if (!trace.empty() && trace.back() != '[') {
      trace += ' ';
    }
    trace += std::to_string(id) + "." + std::to_string(loader.get_chunk_version()) + "(" +
             std::to_string(loader.get_chunk_size()) + ")";
    u32 result = CHUNK_OK;
    if (id >= 100) {
      trace += "[";
      // The recursion reads the children of the chunk just opened and returns CHUNK_OK when they
      // run out. The closing bracket is added even when a child fails, so a damaged container
      // still traces as "100.0(16)[]".
      result = walk(loader, trace);
      trace += "]";
    } else if (id == 7) {
      u32 value = 0;
      result = loader.read_value(value);
      if (result == CHUNK_OK) {
        trace += "=" + std::to_string(value);
      }
    } else if (id == 9) {
      char text[kNameBufferSize];
      result = loader.read_string(text, sizeof(text));
      if (result == CHUNK_OK) {
        trace += "='" + std::string(text) + "'";
      }
    }
    // Closing moves past whatever was not read, which is how unknown chunks are skipped. Its
    // result can be dropped here because a lasting error is returned again by the next open_chunk.
    loader.close_chunk();
    // Tested after the close, so the chunk is closed on the failing path too. CHUNK_END is not a
    // failure; the next open_chunk decides whether the loop goes on.
    if (result != CHUNK_OK && result != CHUNK_END) {
      return result;
    }
    r = loader.open_chunk();
  }
  // Running out of chunks is the normal way out of a level, so it becomes CHUNK_OK. Anything else,
  // such as CHUNK_READ_ERROR from a damaged header, goes up to the caller and stops the outer
  // levels as well.
  return r == CHUNK_END ? CHUNK_OK : r;
}

// The trace is returned even when the walk fails, so a test can check exactly what was read before
// the error. Callers that pass no result pointer check the trace alone.
std::string walk_trace(ChunkLoaderC& loader, u32* result = nullptr) {
  std::string trace;
  const u32 r = walk(loader, trace);
  if (result != nullptr) {
    *result = r;
  }
  return trace;
}

class ChunkSourceTest : public testing::TestWithParam<Source> {
 protected:
  void TearDown() override {
    // The loader goes first: it may still hold the file open, which on some systems blocks the
    // removal, or point into block_. Tests also call TearDown between cases, so it must bear
    // running twice; removing a file that is already gone is not an error.
    loader_.reset();
    if (!path_.empty()) {
      std::filesystem::remove(path_);
    }
  }

  bool is_file() const { return GetParam() == Source::kFile; }

  // Opens bytes with the source under test and returns open's result. The memory
  // source gets a block of exactly the document's size, so that any read past it is
  // an AddressSanitizer error.
  u32 open(const std::vector<std::uint8_t>& bytes, const char* magic = kMagic,
           u32 magic_length = kMagicLength) {
    // Each call builds a new loader, so nothing carries over from an earlier document. For a
    // second open on the same loader object use reopen().
    if (is_file()) {
      write_file(bytes);
      loader_ = std::make_unique<FileChunkLoaderC>(nullptr);
      return loader_->open(path_.c_str(), magic, magic_length);
    }
    memory_size_ = static_cast<u32>(bytes.size());
    block_ = std::make_unique<std::uint8_t[]>(bytes.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) {
      std::memcpy(block_.get(), bytes.data(), bytes.size());
    }
    // Kept under its own type until the block is open, since open_memory is called on the memory
    // loader while loader_ has the file loader's type.
    auto memory = std::make_unique<MemoryChunkLoaderC>(nullptr);
    const u32 result =
        memory->open_memory(block_.get(), static_cast<u32>(bytes.size()), magic, magic_length);
    loader_ = std::move(memory);
    return result;
  }
  u32 open(const ChunkBytes& document) { return open(document.bytes()); }

  u32 reopen() {
    // Opens the same loader object again over the file or block left by the last open(), so it
    // shows whether old state is cleared. The test must have called open() before, and close() in
    // between: the file reader refuses a second open while one is active.
    if (is_file()) {
      return loader_->open(path_.c_str(), kMagic, kMagicLength);
    }
    // The cast holds because open() stores a MemoryChunkLoaderC whenever the parameter is kMemory.
    auto* memory = static_cast<MemoryChunkLoaderC*>(loader_.get());
    return memory->open_memory(block_.get(), memory_size_, kMagic, kMagicLength);
  }

  void make_empty_loader() {
    if (is_file()) {
      loader_ = std::make_unique<FileChunkLoaderC>(nullptr);
    } else {
      loader_ = std::make_unique<MemoryChunkLoaderC>(nullptr);
    }
  }

  // open_chunk without a source: the file reader says "not open", the memory reader
  // treats the missing block as an exhausted source.
  u32 no_source_open_chunk() const { return is_file() ? CHUNK_NOT_OPEN : CHUNK_END_OF_SOURCE; }

  // Held by the file loader's type, from which the memory loader derives, so the tests make the
  // same calls for both sources.
  std::unique_ptr<FileChunkLoaderC> loader_;

 private:
  void write_file(const std::vector<std::uint8_t>& bytes) {
    // A parameterised test's name contains a slash, as in "ReopenStartsAfresh/File", which would
    // be taken for a directory. With underscores each test gets a file of its own in the shared
    // temporary directory.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') {
        c = '_';
      }
    }
    path_ = (std::filesystem::path(testing::TempDir()) / ("korv_chunk_" + name + ".bin")).string();
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A fatal assertion needs a function returning void, one reason the writing is apart from
    // open(). The stream closes on return, so the data is flushed before the loader opens the
    // file.
    ASSERT_TRUE(out.good());
  }

  std::string path_;
  // Must outlive the loader's use of it, as the memory source is opened on this block. Being
  // declared after loader_, it would be destroyed first, so TearDown has to reset the loader
  // before that.
  std::unique_ptr<std::uint8_t[]> block_;
  u32 memory_size_ = 0;
};

// --- Well-formed documents -----------------------------------------------------

struct WalkCase {
  const char* name;
  ChunkBytes document;
  const char* trace;
};

// Starts a whole document with the magic. Nested contents start from data() instead, since a magic
// inside a chunk would be read as a child's header.
ChunkBytes doc() { return ChunkBytes().magic(); }
ChunkBytes data() { return ChunkBytes(); }

// Traced sizes leave out the chunk's own 12-byte header but count the headers of its children. In
// LastChildEndsTheDocument chunk 7 takes 12 + 4 = 16 bytes and chunk 101 takes 12 + 12 = 24, so
// chunk 100 shows 40. A string takes a 2-byte length plus its characters, so "Layer 1" shows 9.
const WalkCase kWalkCases[] = {
    {"EmptyChunkHasNoData", doc().chunk(1, 0), "1.0(0)"},
    {"UnreadContentsAreSkipped",
     doc().chunk(2, 3, data().fill(100)).chunk(7, 0, data().u32(42)), "2.3(100) 7.0(4)=42"},
    {"PrefixReadStaysAligned",
     doc().chunk(7, 1, data().u32(5).fill(8)).chunk(7, 1, data().u32(6)), "7.1(12)=5 7.1(4)=6"},
    {"LastChildEndsTheDocument",
     doc().chunk(100, 0, data().chunk(7, 0, data().u32(1)).chunk(101, 0, data().chunk(1, 0))),
     "100.0(40)[7.0(4)=1 101.0(12)[1.0(0)]]"},
    {"EmptyContainerThenSibling", doc().chunk(100, 0).chunk(7, 2, data().u32(9)),
     "100.0(0)[] 7.2(4)=9"},
    {"UnreadContainerIsSkippedWhole",
     doc().chunk(5, 0, data().chunk(7, 0, data().u32(1)).chunk(8, 0)).chunk(7, 0, data().u32(2)),
     "5.0(28) 7.0(4)=2"},
    {"Strings", doc().chunk(9, 0, data().text("")).chunk(9, 0, data().text("Layer 1")),
     "9.0(2)='' 9.0(9)='Layer 1'"},
};

TEST_P(ChunkSourceTest, WalksWellFormedDocuments) {
  for (const WalkCase& c : kWalkCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open(c.document), CHUNK_OK);
    // Seeded with a value the check below rejects, so the test cannot pass unless the walk really
    // stores a result.
    u32 result = CHUNK_READ_ERROR;
    EXPECT_EQ(walk_trace(*loader_, &result), c.trace);
    EXPECT_EQ(result, CHUNK_OK);
    EXPECT_EQ(loader_->get_status(), CHUNK_END);
    EXPECT_EQ(loader_->open_chunk(), CHUNK_END);
    TearDown();
  }
}

// Separates two uses of CHUNK_END. At the end of a container open_chunk returns it once and the
// status stays CHUNK_OK; after the last top-level chunk it is kept as the status. The child here
// ends on the same byte as its container, which must not count as the end of the document.
TEST_P(ChunkSourceTest, StatusOneExactlyAfterTheLastTopLevelChunk) {
  ASSERT_EQ(open(doc().chunk(100, 0, data().chunk(7, 0, data().u32(1))).chunk(8, 0, data().u32(2))),
            CHUNK_OK);
  ASSERT_EQ(loader_->open_chunk(), CHUNK_OK);
  ASSERT_EQ(loader_->open_chunk(), CHUNK_OK);
  EXPECT_EQ(loader_->close_chunk(), CHUNK_OK);
  EXPECT_EQ(loader_->get_status(), CHUNK_OK);
  EXPECT_EQ(loader_->open_chunk(), CHUNK_END);  // the container is exhausted
  EXPECT_EQ(loader_->close_chunk(), CHUNK_OK);
  EXPECT_EQ(loader_->get_status(), CHUNK_OK);

  ASSERT_EQ(loader_->open_chunk(), CHUNK_OK);
  EXPECT_EQ(loader_->get_chunk_id(), 8u);
  EXPECT_EQ(loader_->get_status(), CHUNK_OK);
  EXPECT_EQ(loader_->close_chunk(), CHUNK_OK);
  // Closing the last chunk is enough to set the end status; no further open_chunk is needed to
  // discover it.
  EXPECT_EQ(loader_->get_status(), CHUNK_END);

  // From here on every operation reports the end, so every loop ends normally.
  u32 value = 0;
  EXPECT_EQ(loader_->open_chunk(), CHUNK_END);
  EXPECT_EQ(loader_->read_value(value), CHUNK_END);
  EXPECT_EQ(loader_->close_chunk(), CHUNK_END);
}

// With a 12-byte header and 4 bytes of data the document is kMagicLength + 16 bytes long. The
// position is just past the header after opening and, after closing, at the full size for a file
// but one less for memory.
TEST_P(ChunkSourceTest, EndPositionAndSize) {
  const ChunkBytes document = doc().chunk(7, 0, data().u32(3));
  const u32 size = static_cast<u32>(document.bytes().size());
  ASSERT_EQ(open(document), CHUNK_OK);
  EXPECT_EQ(loader_->get_size(), size);
  EXPECT_EQ(loader_->get_position(), kMagicLength);
  ASSERT_EQ(loader_->open_chunk(), CHUNK_OK);
  EXPECT_EQ(loader_->get_position(), kMagicLength + 12);
  ASSERT_EQ(loader_->close_chunk(), CHUNK_OK);
  // The memory source clamps its position to the last byte of the block.
  EXPECT_EQ(loader_->get_position(), is_file() ? size : size - 1);
  loader_->close();
  EXPECT_EQ(loader_->get_position(), 0u);
  EXPECT_EQ(loader_->get_size(), 0u);
}

// An object that knows chunk 10 in version 1 (a) and version 2 (a, b).
struct VersionedSettings {
  u32 a = 0;
  u32 b = 0;
  // Counts the chunks whose id and version both matched. It is what exposes a wrongly accepted
  // version 3 chunk, because the later version 2 chunk overwrites a and b anyway.
  int accepted = 0;

  u32 load(ChunkLoaderC& loader) {
    u32 r = loader.open_chunk();
    while (r == CHUNK_OK) {
      u32 result = CHUNK_OK;
      const u32 version = loader.get_chunk_version();
      if (loader.get_chunk_id() == 10 && (version == 1 || version == 2)) {
        ++accepted;
        result = loader.read_value(a);
        // Version 2 extends version 1 with a second field, so the shared field is read first and b
        // only when the version has it. A version 1 chunk leaves b as it was.
        if (result == CHUNK_OK && version == 2) {
          result = loader.read_value(b);
        }
      }
      loader.close_chunk();
      if (result != CHUNK_OK && result != CHUNK_END) {
        return result;
      }
      r = loader.open_chunk();
    }
    return r == CHUNK_END ? CHUNK_OK : r;
  }
};

TEST_P(ChunkSourceTest, UnknownVersionsAndIdsAreSkipped) {
  ASSERT_EQ(open(doc()
                     .chunk(10, 1, data().u32(1))
                     .chunk(10, 3, data().u32(99).u32(98).u32(97))
                     .chunk(11, 1, data().u32(5))
                     .chunk(10, 2, data().u32(2).u32(3))),
            CHUNK_OK);
  VersionedSettings settings;
  EXPECT_EQ(settings.load(*loader_), CHUNK_OK);
  EXPECT_EQ(settings.accepted, 2);
  EXPECT_EQ(settings.a, 2u);
  EXPECT_EQ(settings.b, 3u);
}

// Every begin_chunk needs its end_chunk, innermost first. The container's size checks the saver's
// sums: (12 + 7) + (12 + 4) + (12 + 1000) = 1047.
TEST_P(ChunkSourceTest, SaverOutputReadsBack) {
  MemoryChunkSaverC saver;
  ASSERT_EQ(saver.open(nullptr, kMagic, kMagicLength), CHUNK_OK);
  saver.begin_chunk(100, 1);
  saver.begin_chunk(9, 0);
  saver.write_string("Scene");
  saver.end_chunk();
  saver.begin_chunk(7, 2);
  saver.write_value(u32{2048});
  saver.end_chunk();
  saver.begin_chunk(3, 0);
  // The temporary string lives until the end of this statement, so its data pointer is valid for
  // the whole call.
  saver.write(std::string(1000, 'x').data(), 1000);
  saver.end_chunk();
  saver.end_chunk();
  saver.begin_chunk(7, 0);
  saver.write_value(u32{1});
  saver.end_chunk();
  ASSERT_EQ(saver.close(), CHUNK_OK);

  ASSERT_EQ(open(saver.get_bytes()), CHUNK_OK);
  u32 result = CHUNK_READ_ERROR;
  EXPECT_EQ(walk_trace(*loader_, &result),
            "100.1(1047)[9.0(7)='Scene' 7.2(4)=2048 3.0(1000)] 7.0(4)=1");
  EXPECT_EQ(result, CHUNK_OK);
}

TEST_P(ChunkSourceTest, ReopenStartsAfresh) {
  ASSERT_EQ(open(doc().chunk(7, 0, data().u32(5))), CHUNK_OK);
  EXPECT_EQ(walk_trace(*loader_), "7.0(4)=5");
  ASSERT_EQ(loader_->get_status(), CHUNK_END);
  loader_->close();

  // The first walk left CHUNK_END as the status. Opening again must clear it, or the second walk
  // would stop before its first chunk.
  ASSERT_EQ(reopen(), CHUNK_OK);
  EXPECT_EQ(loader_->get_status(), CHUNK_OK);
  u32 result = CHUNK_READ_ERROR;
  EXPECT_EQ(walk_trace(*loader_, &result), "7.0(4)=5");
  EXPECT_EQ(result, CHUNK_OK);
}

// --- Trailing bytes ------------------------------------------------------------

struct TrailingCase {
  std::size_t trailing;
  u32 file_result;
  u32 memory_result;
};

// No count here reaches the 12 bytes of a header; 11 is the longest tail that cannot hold one. The
// memory reader accepts a single spare byte because its position stops at the last byte of the
// block, so that byte looks the same as the end.
TEST_P(ChunkSourceTest, BytesAfterTheLastChunk) {
  const TrailingCase cases[] = {
      {0, CHUNK_OK, CHUNK_OK},
      {1, CHUNK_READ_ERROR, CHUNK_OK},  // one byte is the memory source's end of data
      {2, CHUNK_READ_ERROR, CHUNK_READ_ERROR},
      {11, CHUNK_READ_ERROR, CHUNK_READ_ERROR},
  };
  for (const TrailingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trailing << " trailing bytes");
    ASSERT_EQ(open(doc().chunk(100, 0, data().chunk(7, 0, data().u32(3))).fill(c.trailing)),
              CHUNK_OK);
    u32 result = CHUNK_OK;
    EXPECT_EQ(walk_trace(*loader_, &result), "100.0(16)[7.0(4)=3]");
    const u32 expected = is_file() ? c.file_result : c.memory_result;
    EXPECT_EQ(result, expected);
    if (expected == CHUNK_OK) {
      EXPECT_EQ(loader_->get_status(), CHUNK_END);
    } else {
      // A header cut short by the end of the source is not sticky; the source is
      // exhausted from then on.
      EXPECT_EQ(loader_->get_status(), CHUNK_OK);
      EXPECT_EQ(loader_->open_chunk(), CHUNK_END_OF_SOURCE);
    }
    TearDown();
  }
}

// --- Strings -------------------------------------------------------------------

struct StringCase {
  std::string text;
  // Includes room for the terminating zero: "name" needs 5, and even the empty string needs 1.
  u32 buffer_size;
  u32 result;
};

TEST_P(ChunkSourceTest, ReadStringStaysInsideTheBuffer) {
  const StringCase cases[] = {
      {"", 1, CHUNK_OK},
      {"", 0, CHUNK_READ_ERROR},
      {"name", 5, CHUNK_OK},
      {"name", 4, CHUNK_READ_ERROR},  // no room for the terminating zero
      {std::string(255, 'n'), kNameBufferSize, CHUNK_OK},
      {std::string(300, 'n'), kNameBufferSize, CHUNK_READ_ERROR},
  };
  constexpr std::size_t kGuard = 16;
  for (const StringCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text.size() << " characters into " << c.buffer_size);
    // The 77 after the string shows where the reader stands afterwards. A read that fits must
    // leave it next in line; a refused one must make the following read fail too.
    ASSERT_EQ(open(doc().chunk(9, 0, data().text(c.text).u32(77))), CHUNK_OK);
    ASSERT_EQ(loader_->open_chunk(), CHUNK_OK);
    // The bytes beyond buffer_size are filled with a known pattern and checked after the call, so
    // a write past the stated size shows up even though the vector's memory is large enough to
    // hold it.
    std::vector<char> buffer(c.buffer_size + kGuard, '\x55');
    EXPECT_EQ(loader_->read_string(buffer.data(), c.buffer_size), c.result);
    EXPECT_EQ(loader_->get_status(), c.result);
    for (std::size_t i = c.buffer_size; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], '\x55') << "written past the buffer at " << i;
    }
    if (c.result == CHUNK_OK) {
      EXPECT_EQ(std::string(buffer.data()), c.text);
      u32 after = 0;
      EXPECT_EQ(loader_->read_value(after), CHUNK_OK);
      EXPECT_EQ(after, 77u);
    } else {
      u32 after = 0;
      EXPECT_EQ(loader_->read_value(after), CHUNK_READ_ERROR);
    }
    TearDown();
  }
}

// This overload takes no buffer size, so a text far beyond kNameBufferSize must come through
// whole; 60000 still fits the 16-bit length field. The old contents of the string must be
// replaced, not appended to.
TEST_P(ChunkSourceTest, ReadStringIntoStdString) {
  const std::string long_text(60000, 'q');
  ASSERT_EQ(open(doc().chunk(9, 0, data().text(long_text))), CHUNK_OK);
  ASSERT_EQ(loader_->open_chunk(), CHUNK_OK);
  std::string out = "previous";
  EXPECT_EQ(loader_->read_string(out), CHUNK_OK);
  EXPECT_EQ(out, long_text);
}

// --- Damaged documents ---------------------------------------------------------

struct DamagedCase {
  const char* name;
  ChunkBytes document;
  const char* trace;  // what was read before the error
  bool sticky;        // the read error stays set, not only returned once
};

// header() writes only the 12 header bytes with whatever size it is given, so that size can
// disagree with the data behind it. The stored size counts the header, which makes 0 and 11 both
// impossible. ChildEndsPastItsParent claims 40 bytes inside a container of 16; the fill after it
// keeps the source long enough that only the parent's limit is broken.
const DamagedCase kDamagedCases[] = {
    {"SizeZero", doc().header(1, 0, 0).fill(40), "", true},
    {"SizeBelowHeader", doc().header(1, 0, 11).fill(40), "", true},
    {"EndPastTheSource", doc().header(1, 0, 1000).fill(40), "", true},
    // 26 + 0xFFFFFFFF - 12 wraps to 13 in 32 bits: a seek back into the magic.
    {"SizeWrapsAround", doc().header(1, 0, 0xFFFFFFFF).fill(40), "", true},
    {"HugeSizeInsideAChild",
     doc().chunk(100, 0, data().header(7, 0, 0xFFFFFFF0).fill(4)).fill(40), "100.0(16)[]", true},
    {"ChildEndsPastItsParent", doc().chunk(100, 0, data().header(7, 0, 40).u32(1)).fill(64),
     "100.0(16)[]", true},
    {"ChildHeaderCrossesParentEnd", doc().chunk(100, 0, data().fill(8)).chunk(1, 0).fill(24),
     "100.0(8)[]", true},
    {"FieldPastTheSource", doc().header(7, 0, 12).u16(1), "7.0(0)", true},
    {"StringLengthCutShort", doc().chunk(9, 0, data().fill(1, 3)), "9.0(1)", true},
    {"StringCharactersCutShort", doc().chunk(9, 0, data().u16(10).raw("abc", 3)), "9.0(5)", true},
    {"TruncatedHeader", doc().u32(1).u32(0), "", false},
};

TEST_P(ChunkSourceTest, DamagedDocumentsFailWithReadError) {
  for (const DamagedCase& c : kDamagedCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open(c.document), CHUNK_OK);
    // Starts as CHUNK_OK, the opposite of what is expected, so a walk that reports nothing fails
    // the test.
    u32 result = CHUNK_OK;
    EXPECT_EQ(walk_trace(*loader_, &result), c.trace);
    EXPECT_EQ(result, CHUNK_READ_ERROR);
    if (c.sticky) {
      char text[kNameBufferSize];
      u32 value = 0;
      // A lasting error is returned by every operation below, closing included, so a load loop
      // that ignores one result still stops at the next call.
      EXPECT_EQ(loader_->get_status(), CHUNK_READ_ERROR);
      EXPECT_EQ(loader_->open_chunk(), CHUNK_READ_ERROR);
      EXPECT_EQ(loader_->read_value(value), CHUNK_READ_ERROR);
      EXPECT_EQ(loader_->read_string(text, sizeof(text)), CHUNK_READ_ERROR);
      EXPECT_EQ(loader_->pop_chunk(), CHUNK_READ_ERROR);
      EXPECT_EQ(loader_->close_chunk(), CHUNK_READ_ERROR);
    } else {
      EXPECT_EQ(loader_->get_status(), CHUNK_OK);
      EXPECT_EQ(loader_->open_chunk(), CHUNK_END_OF_SOURCE);
    }
    TearDown();
  }
}

TEST_P(ChunkSourceTest, DeepNestingNeedsNoRecursion) {
  constexpr u32 kDepth = 100000;
  ChunkBytes document = doc();
  for (u32 i = 0; i < kDepth; ++i) {
    // Every header claims all that follows it, so all the chunks end on the same byte: the
    // outermost says 12 * 100000 = 1200000 and the innermost 12, a header with no data.
    document.header(100 + i, 0, 12 * (kDepth - i));
  }
  document.chunk(7, 0, data().u32(77));
  ASSERT_EQ(open(document), CHUNK_OK);

  u32 opened = 0;
  // Each open_chunk enters the child of the one before, until the innermost has nothing left. The
  // loop is flat on purpose: walk() calls itself for nested chunks and would need one stack frame
  // per level.
  while (loader_->open_chunk() == CHUNK_OK) {
    ++opened;
  }
  EXPECT_EQ(opened, kDepth);
  EXPECT_EQ(loader_->get_chunk_depth(), kDepth);
  EXPECT_EQ(loader_->get_chunk_id(), 100 + kDepth - 1);
  for (u32 i = 0; i < kDepth; ++i) {
    ASSERT_EQ(loader_->close_chunk(), CHUNK_OK) << "at depth " << kDepth - i;
  }
  EXPECT_EQ(loader_->get_chunk_depth(), 0u);
  EXPECT_EQ(loader_->get_status(), CHUNK_OK);
  // Reaching chunk 7 proves that the closes led back to the top level at the right byte.
  EXPECT_EQ(walk_trace(*loader_), "7.0(4)=77");
  EXPECT_EQ(loader_->get_status(), CHUNK_END);
}

// --- Opening and the not-open state --------------------------------------------

struct OpenFailureCase {
  const char* name;
  ChunkBytes document;
};

TEST_P(ChunkSourceTest, MagicMismatchLeavesTheReaderClosed) {
  const OpenFailureCase cases[] = {
      {"OtherMagic", ChunkBytes().raw("VARNO|KORVALIX", 14).chunk(1, 0)},
      {"ShorterThanMagic", ChunkBytes().raw("VARNO", 5)},
      {"Empty", ChunkBytes()},
  };
  for (const OpenFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open(c.document), CHUNK_WRONG_FORMAT);
    u32 value = 0;
    // A refused open is reported through its return value only. The status stays CHUNK_OK, and
    // size and position read as zero, as after close().
    EXPECT_EQ(loader_->get_status(), CHUNK_OK);
    EXPECT_EQ(loader_->get_size(), 0u);
    EXPECT_EQ(loader_->get_position(), 0u);
    EXPECT_EQ(loader_->open_chunk(), no_source_open_chunk());
    EXPECT_EQ(loader_->read_value(value), CHUNK_NOT_OPEN);
    TearDown();
  }
}

TEST_P(ChunkSourceTest, OperationsNeedAnOpenSourceAndChunk) {
  make_empty_loader();
  char text[kNameBufferSize];
  u32 value = 0;
  EXPECT_EQ(loader_->open_chunk(), no_source_open_chunk());
  EXPECT_EQ(loader_->read_value(value), CHUNK_NOT_OPEN);
  EXPECT_EQ(loader_->read_string(text, sizeof(text)), CHUNK_NOT_OPEN);
  EXPECT_EQ(loader_->pop_chunk(), CHUNK_NOT_OPEN);
  EXPECT_EQ(loader_->close_chunk(), CHUNK_NOT_OPEN);
  EXPECT_EQ(loader_->get_chunk_id(), 0u);
  EXPECT_EQ(loader_->get_chunk_depth(), 0u);

  // Open, but no chunk open yet.
  ASSERT_EQ(open(doc().chunk(7, 0, data().u32(1))), CHUNK_OK);
  EXPECT_EQ(loader_->read_value(value), CHUNK_NOT_OPEN);
  EXPECT_EQ(loader_->read_string(text, sizeof(text)), CHUNK_NOT_OPEN);
  EXPECT_EQ(loader_->pop_chunk(), CHUNK_NOT_OPEN);
  EXPECT_EQ(loader_->close_chunk(), CHUNK_NOT_OPEN);
  // The refused calls above return CHUNK_NOT_OPEN without storing it, so the reader stays usable
  // and the walk below still finds its chunk.
  EXPECT_EQ(loader_->get_status(), CHUNK_OK);
  EXPECT_EQ(walk_trace(*loader_), "7.0(4)=1");
}

TEST_P(ChunkSourceTest, PatchesErrorsAndRegistry) {
  int registry_stand_in = 0;
  // The test only compares this address and makes no call through it, so the pointer need not lead
  // to a real registry.
  auto* registry = reinterpret_cast<ClassRegistryC*>(&registry_stand_in);
  std::unique_ptr<FileChunkLoaderC> loader;
  if (is_file()) {
    loader = std::make_unique<FileChunkLoaderC>(registry);
  } else {
    loader = std::make_unique<MemoryChunkLoaderC>(registry);
  }
  EXPECT_EQ(loader->get_class_registry(), registry);

  FileHandleC* slots[2] = {};
  // Added with the second slot and the higher index first, so the checks below show that patches
  // keep the order they were added in and are not sorted. An index equal to the count gives a null
  // location.
  loader->add_file_handle_patch(&slots[1], 4);
  loader->add_file_handle_patch(&slots[0], 0);
  ASSERT_EQ(loader->get_file_handle_patch_count(), 2u);
  EXPECT_EQ(loader->get_file_handle_patch_location(0), &slots[1]);
  EXPECT_EQ(loader->get_file_handle_patch_index(0), 4u);
  EXPECT_EQ(loader->get_file_handle_patch_location(1), &slots[0]);
  EXPECT_EQ(loader->get_file_handle_patch_index(1), 0u);
  EXPECT_EQ(loader->get_file_handle_patch_location(2), nullptr);

  std::string text = "Class not found";
  loader->add_error(text.c_str());
  // Overwriting the string after the call shows that the loader keeps its own copy of the message;
  // a stored pointer would no longer read "Class not found".
  text = "changed";
  loader->add_error("File handle cannot be patched");
  ASSERT_EQ(loader->get_error_count(), 2u);
  EXPECT_STREQ(loader->get_error(0), "Class not found");
  EXPECT_STREQ(loader->get_error(1), "File handle cannot be patched");
  EXPECT_EQ(loader->get_error(2), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sources, ChunkSourceTest, testing::Values(Source::kFile, Source::kMemory),
                         source_name);

// --- File source only ----------------------------------------------------------

class FileSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Only the path is made here. A test that wants a file calls write(), and the missing-file
    // test relies on nothing being there.
    path_ = (std::filesystem::path(testing::TempDir()) /
             ("korv_chunk_file_" +
              std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".bin"))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }

  void write(const ChunkBytes& document) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(document.bytes().data()),
              static_cast<std::streamsize>(document.bytes().size()));
  }

  std::string path_;
};

TEST_F(FileSourceTest, MissingFileIsNotOpen) {
  FileChunkLoaderC loader(nullptr);
  EXPECT_EQ(loader.open(path_.c_str(), kMagic, kMagicLength), CHUNK_NOT_OPEN);
  EXPECT_EQ(loader.get_status(), CHUNK_OK);
}

// The refusal must not disturb the source already open, which the walk then reads in full.
TEST_F(FileSourceTest, SecondOpenIsRefused) {
  write(doc().chunk(7, 0, data().u32(1)));
  FileChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open(path_.c_str(), kMagic, kMagicLength), CHUNK_OK);
  EXPECT_EQ(loader.open(path_.c_str(), kMagic, kMagicLength), CHUNK_NOT_OPEN);
  EXPECT_EQ(walk_trace(loader), "7.0(4)=1");
}

TEST_F(FileSourceTest, SourceBeyondFourGigabytesIsRefused) {
  write(doc().chunk(7, 0, data().u32(1)));
  std::error_code error;
  // Sparse on the usual file systems: no disk space is used.
  std::filesystem::resize_file(path_, (std::uintmax_t{1} << 32) + 64, error);
  if (error) {
    GTEST_SKIP() << "cannot make a large sparse file here: " << error.message();
  }
  FileChunkLoaderC loader(nullptr);
  EXPECT_EQ(loader.open(path_.c_str(), kMagic, kMagicLength), CHUNK_NOT_OPEN);
  EXPECT_EQ(loader.get_size(), 0u);
}

TEST_F(FileSourceTest, ChunksLargerThanTheReadBufferAreSkippedAndRead) {
  // 3 MB of unread data, then a field straddling several buffer refills.
  std::vector<std::uint8_t> big(3 << 20);
  for (std::size_t i = 0; i < big.size(); ++i) {
    // Neighbouring bytes differ and the pattern repeats only every 256, so bytes lost or doubled
    // at a refill would show in the comparison.
    big[i] = static_cast<std::uint8_t>(i * 7);
  }
  write(doc()
            .chunk(1, 0, data().raw(big.data(), big.size()))
            .chunk(2, 0, data().raw(big.data(), big.size()))
            .chunk(7, 0, data().u32(9)));
  FileChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open(path_.c_str(), kMagic, kMagicLength), CHUNK_OK);
  ASSERT_EQ(loader.open_chunk(), CHUNK_OK);
  // The first large chunk is closed unread and the second is read in a single call, covering a
  // long skip as well as a long copy.
  ASSERT_EQ(loader.close_chunk(), CHUNK_OK);
  ASSERT_EQ(loader.open_chunk(), CHUNK_OK);
  std::vector<std::uint8_t> back(big.size());
  ASSERT_EQ(loader.read(back.data(), static_cast<u32>(back.size())), CHUNK_OK);
  EXPECT_EQ(back, big);
  ASSERT_EQ(loader.close_chunk(), CHUNK_OK);
  EXPECT_EQ(walk_trace(loader), "7.0(4)=9");
  EXPECT_EQ(loader.get_status(), CHUNK_END);
}

// A header that starts within the last bytes of a buffer window is read across the
// refill, whichever byte of it the window ends at.
TEST_F(FileSourceTest, HeadersAcrossTheEndOfTheReadBuffer) {
  // At 0 the second header starts exactly at the refill, at 12 it ends exactly there, and the
  // values between split it: with 5 left, 5 bytes come from the first window and 7 from the next.
  for (u32 left = 0; left <= 12; ++left) {
    SCOPED_TRACE("header bytes left in the window: " + std::to_string(left));
    // The magic, the first header and its data fill the buffer but for left bytes.
    const u32 data_size = FileChunkSourceC::kBufferSize - kMagicLength - 12 - left;
    std::vector<std::uint8_t> filler(data_size, 0x5A);
    write(doc().chunk(1, 0, data().raw(filler.data(), filler.size())).chunk(7, 0, data().u32(9)));
    FileChunkLoaderC loader(nullptr);
    ASSERT_EQ(loader.open(path_.c_str(), kMagic, kMagicLength), CHUNK_OK);
    ASSERT_EQ(loader.open_chunk(), CHUNK_OK);
    // Reading the data moves through the window up to its last bytes.
    std::vector<std::uint8_t> back(data_size);
    ASSERT_EQ(loader.read(back.data(), data_size), CHUNK_OK);
    ASSERT_EQ(loader.close_chunk(), CHUNK_OK);
    EXPECT_EQ(walk_trace(loader), "7.0(4)=9");
    EXPECT_EQ(loader.get_status(), CHUNK_END);
  }
}

}  // namespace
