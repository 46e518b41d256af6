#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "wzr/scene_file.h"
#include "wzr/text/file_bytes.h"

namespace {

namespace fs = std::filesystem;

class FileBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("file_bytes_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path folder_;
};

// Bytes that differ from place to place, so a piece read twice or left out shows.
std::string pattern(std::size_t size, char salt) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 131 + i / 4096 + static_cast<std::size_t>(salt)) & 0xFF);
  }
  return bytes;
}

TEST_F(FileBytesTest, ReadsWholeFilesOfEverySize) {
  // Empty, tiny, just past one huge page of memory, and several of them.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, (std::size_t{2} << 20) + 1,
                                 (std::size_t{7} << 20) + 5}) {
    SCOPED_TRACE(size);
    const std::string bytes = pattern(size, 3);
    FileBytesC file;
    ASSERT_TRUE(file.read(write("f", bytes).c_str())) << file.error();
    EXPECT_TRUE(file.bytes() == bytes);
  }
}

TEST_F(FileBytesTest, FailsWithTheReason) {
  struct Case {
    const char* what;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", (folder_ / "missing.wzr").string(), "cannot open"},
      {"a folder", folder_.string(), "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileBytesC file;
    EXPECT_FALSE(file.read(c.path.c_str()));
    EXPECT_NE(file.error().find(c.reason), std::string::npos) << file.error();
    EXPECT_NE(file.error().find(c.path), std::string::npos) << file.error();
    EXPECT_TRUE(file.bytes().empty());
  }
}

// A pipe tells no size: it is read to its end in pieces.
TEST_F(FileBytesTest, ReadsAPipeToItsEnd) {
  const fs::path path = folder_ / "pipe";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const std::string bytes = pattern((std::size_t{5} << 20) / 2, 9);
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << bytes; });
  FileBytesC file;
  const bool read = file.read(path.c_str());
  writer.join();
  ASSERT_TRUE(read) << file.error();
  EXPECT_TRUE(file.bytes() == bytes);
}

// Another program writing the file out meanwhile, then cutting it back piece by piece:
// every read gives the file as it stood at one moment (a beginning of the whole) or says
// that it changed, and never faults on bytes that went away.
TEST_F(FileBytesTest, AFileChangingMeanwhileGivesOneStateOrAnError) {
  const std::string whole = pattern(std::size_t{8} << 20, 5);
  constexpr std::size_t kPiece = std::size_t{32} << 10;
  const fs::path path = write("changing.wzr", "");
  std::atomic<bool> done{false};
  std::thread writer([&] {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      for (std::size_t at = 0; at < whole.size(); at += kPiece) {
        out.write(whole.data() + at, static_cast<std::streamsize>(kPiece));
        out.flush();
      }
    }
    for (std::size_t size = whole.size(); size > 0; size -= kPiece) {
      fs::resize_file(path, size - kPiece);
    }
    done = true;
  });
  int reads = 0;
  int changed = 0;
  while (!done || reads == 0) {
    ++reads;
    FileBytesC file;
    if (file.read(path.c_str())) {
      ASSERT_LE(file.bytes().size(), whole.size());
      EXPECT_TRUE(file.bytes() == std::string_view(whole).substr(0, file.bytes().size()))
          << "a read of " << file.bytes().size() << " bytes is no state the file was in";
    } else {
      ++changed;
      EXPECT_NE(file.error().find("changed while it was read"), std::string::npos) << file.error();
    }
  }
  writer.join();
  std::printf("%d of %d reads saw the file change\n", changed, reads);
}

TEST_F(FileBytesTest, TheSceneReaderSaysWhyAFileDoesNotRead) {
  SceneFileC scene;
  const std::string path = (folder_ / "missing.wzr").string();
  EXPECT_FALSE(scene.load_file(path.c_str(), nullptr));
  ASSERT_FALSE(scene.get_messages().empty());
  EXPECT_EQ(scene.get_messages().front().rfind("cannot open " + path, 0), 0u) << scene.get_messages().front();
}

}  // namespace
