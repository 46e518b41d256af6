// The memory and file chunk writers: the exact bytes, refused input, and a file
// writer that never leaves a partial document under the target name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/chunk/file_chunk_loader.h"
#include "engine/chunk/file_chunk_saver.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "tests/support/chunk_bytes.h"

namespace {

namespace fs = std::filesystem;

// The bytes are compared with a layout built by hand, so a change in header field order, integer
// width or size counting fails here even if a loader written to match would still read the output.
TEST(MemoryChunkSaverTest, WritesHeadersSizesAndStrings) {
  MemoryChunkSaverC saver;
  ASSERT_EQ(saver.open(nullptr, kMagic, kMagicLength), CHUNK_OK);
  EXPECT_EQ(saver.begin_chunk(0x10, 2), CHUNK_OK);
  EXPECT_EQ(saver.write_value(u32{0xDDCCBBAA}), CHUNK_OK);
  EXPECT_EQ(saver.begin_chunk(0x11, 0), CHUNK_OK);  // empty, nested
  EXPECT_EQ(saver.end_chunk(), CHUNK_OK);
  EXPECT_EQ(saver.write_string("ab"), CHUNK_OK);
  EXPECT_EQ(saver.write_string(""), CHUNK_OK);
  EXPECT_EQ(saver.end_chunk(), CHUNK_OK);
  EXPECT_EQ(saver.close(), CHUNK_OK);

  // A chunk's size counts its own 12-byte header and everything nested in it: 12, then 4 for the
  // value, 12 for the empty inner chunk, 4 for "ab" with its 16-bit length and 2 for the empty
  // string, 34 in all. Strings carry no terminator, and an empty one still writes its length.
  const std::vector<std::uint8_t> expected = ChunkBytes()
                                                 .magic()
                                                 .header(0x10, 2, 12 + 4 + 12 + 4 + 2)
                                                 .u32(0xDDCCBBAA)
                                                 .header(0x11, 0, 12)
                                                 .u16(2)
                                                 .raw("ab", 2)
                                                 .u16(0)
                                                 .bytes();
  EXPECT_EQ(saver.get_bytes(), expected);
}

TEST(MemoryChunkSaverTest, StringLengthLimit) {
  MemoryChunkSaverC saver;
  ASSERT_EQ(saver.open(nullptr, kMagic, kMagicLength), CHUNK_OK);
  saver.begin_chunk(1, 0);
  // 65535 is the largest length the 16-bit prefix can hold, so this string is the longest one
  // accepted.
  EXPECT_EQ(saver.write_string(std::string(65535, 's').c_str()), CHUNK_OK);
  EXPECT_EQ(saver.get_bytes().size(), kMagicLength + 12 + 2 + 65535u);
  const std::size_t before = saver.get_bytes().size();

  // One character more is refused before anything is written: the size stays the same, so not even
  // a length prefix is left behind.
  EXPECT_EQ(saver.write_string(std::string(65536, 's').c_str()), CHUNK_READ_ERROR);
  EXPECT_EQ(saver.get_bytes().size(), before);
  // The refusal sticks, so neither a later write nor the close can hide it.
  EXPECT_EQ(saver.write_value(u32{1}), CHUNK_READ_ERROR);
  // The chunk is ended properly so that the error from close can come only from the refused string
  // and not from a chunk left open.
  saver.end_chunk();
  EXPECT_EQ(saver.close(), CHUNK_READ_ERROR);
}

TEST(MemoryChunkSaverTest, UnbalancedAndUnopenedUse) {
  MemoryChunkSaverC saver;
  EXPECT_EQ(saver.begin_chunk(1, 0), CHUNK_NOT_OPEN);
  EXPECT_EQ(saver.write_value(u32{1}), CHUNK_NOT_OPEN);
  EXPECT_EQ(saver.write_string("x"), CHUNK_NOT_OPEN);

  ASSERT_EQ(saver.open(nullptr, kMagic, kMagicLength), CHUNK_OK);
  // Here the saver is open but no chunk is, and ending one gives the same code as using an
  // unopened saver.
  EXPECT_EQ(saver.end_chunk(), CHUNK_NOT_OPEN);
  saver.begin_chunk(1, 0);
  saver.begin_chunk(2, 0);
  saver.end_chunk();
  EXPECT_EQ(saver.close(), CHUNK_READ_ERROR);  // chunk 1 still open

  // A new open starts a new output.
  ASSERT_EQ(saver.open(nullptr, kMagic, kMagicLength), CHUNK_OK);
  // The magic is written by open itself, so the output has exactly that length before any chunk,
  // and nothing of the failed run is carried over.
  EXPECT_EQ(saver.get_bytes().size(), kMagicLength);
  EXPECT_EQ(saver.close(), CHUNK_OK);
}

// Gives each test a folder named after it, so tests do not see each other's files and a listing of
// the folder shows exactly what a saver left there.
class FileChunkSaverTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) /
              ("korv_saver_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was aborted may have left files behind, and these would show up in
    // folder_entries.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    target_ = (folder_ / "scene.kvd").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Directory order is unspecified, so comparing this list as it stands works only while at most
  // one entry is expected.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // A target that cannot be opened reads as an empty vector, the same as an empty file.
  std::vector<std::uint8_t> read_target() const {
    std::ifstream in(target_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void write_target(const std::string& text) const {
    // The temporary stream is flushed and closed at the end of this statement, so the text is on
    // disk before a saver opens the target.
    std::ofstream(target_, std::ios::binary) << text;
  }

  // Works through the base class, so the same calls can drive a memory saver and a file saver. The
  // codes are ignored because a refused write sticks and comes out of close.
  static void save_sample(ChunkSaverC& saver) {
    saver.begin_chunk(100, 1);
    saver.begin_chunk(9, 0);
    saver.write_string("Scene");
    saver.end_chunk();
    saver.end_chunk();
    saver.begin_chunk(7, 0);
    saver.write_value(u32{5});
    saver.end_chunk();
  }

  fs::path folder_;
  std::string target_;
};

TEST_F(FileChunkSaverTest, ReplacesTheTargetOnClose) {
  write_target("old contents");
  MemoryChunkSaverC memory;
  memory.open(nullptr, kMagic, kMagicLength);
  save_sample(memory);
  ASSERT_EQ(memory.close(), CHUNK_OK);

  FileChunkSaverC saver;
  ASSERT_EQ(saver.open(target_.c_str(), kMagic, kMagicLength), CHUNK_OK);
  save_sample(saver);
  // 12 is the length of "old contents": everything has been written by now, yet the target still
  // holds the earlier text.
  EXPECT_EQ(read_target().size(), 12u) << "target replaced before close";
  ASSERT_EQ(saver.close(), CHUNK_OK);

  EXPECT_EQ(read_target(), memory.get_bytes());
  // The target is the only entry, so a finished save leaves no working file beside it.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"scene.kvd"});

  FileChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open(target_.c_str(), kMagic, kMagicLength), CHUNK_OK);
  // The first call enters chunk 100 and the second its nested chunk 9, where the string is.
  ASSERT_EQ(loader.open_chunk(), CHUNK_OK);
  ASSERT_EQ(loader.open_chunk(), CHUNK_OK);
  std::string name;
  EXPECT_EQ(loader.read_string(name), CHUNK_OK);
  EXPECT_EQ(name, "Scene");
}

TEST_F(FileChunkSaverTest, FailedSaveLeavesTheTargetAlone) {
  struct FailureCase {
    const char* name;
    void (*save)(ChunkSaverC&);
  };
  const FailureCase cases[] = {
      {"ChunkLeftOpen", [](ChunkSaverC& saver) { saver.begin_chunk(1, 0); }},
      {"StringTooLong",
       [](ChunkSaverC& saver) {
         saver.begin_chunk(1, 0);
         saver.write_string(std::string(70000, 'x').c_str());
         saver.end_chunk();
       }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_target("old contents");
    FileChunkSaverC saver;
    ASSERT_EQ(saver.open(target_.c_str(), kMagic, kMagicLength), CHUNK_OK);
    c.save(saver);
    EXPECT_EQ(saver.close(), CHUNK_READ_ERROR);
    // The status still tells of the failure after close.
    EXPECT_EQ(saver.get_status(), CHUNK_READ_ERROR);
    const std::vector<std::uint8_t> contents = read_target();
    EXPECT_EQ(std::string(contents.begin(), contents.end()), "old contents");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"scene.kvd"});
  }
}

TEST_F(FileChunkSaverTest, AbandonedSaveLeavesNoFile) {
  {
    FileChunkSaverC saver;
    ASSERT_EQ(saver.open(target_.c_str(), kMagic, kMagicLength), CHUNK_OK);
    save_sample(saver);
  }
  // The saver goes out of scope without close, and no target existed before, so both a published
  // file and a leftover working file would be seen here.
  EXPECT_TRUE(folder_entries().empty());
}

TEST_F(FileChunkSaverTest, UnwritableFolderIsNotOpen) {
  FileChunkSaverC saver;
  const std::string inside_missing = (folder_ / "missing" / "scene.kvd").string();
  // The missing folder is not created for the caller; open fails, and the later calls, close
  // included, answer as for a saver never opened.
  EXPECT_EQ(saver.open(inside_missing.c_str(), kMagic, kMagicLength), CHUNK_NOT_OPEN);
  EXPECT_EQ(saver.begin_chunk(1, 0), CHUNK_NOT_OPEN);
  EXPECT_EQ(saver.close(), CHUNK_NOT_OPEN);
}

// A target that is a link is refused, the linked file untouched, and the saver says why.
TEST_F(FileChunkSaverTest, LinkedTargetIsRefusedWithItsCause) {
  const fs::path victim = folder_ / "victim.kvd";
  std::ofstream(victim, std::ios::binary) << "precious";
  fs::create_symlink(victim, target_);
  FileChunkSaverC saver;
  EXPECT_EQ(saver.open(target_.c_str(), kMagic, kMagicLength), CHUNK_NOT_OPEN);
  EXPECT_NE(saver.error().find("symbolic link"), std::string::npos) << saver.error();
  // The linked file is read by its own path, so the check does not go through the link.
  std::ifstream in(victim, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "precious");
}

}  // namespace
