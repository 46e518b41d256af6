// Read-only file views: what the player reads its own resources through.
#include "platform/mapped_file.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Writes files into a temporary folder, opens them through korv::MappedFileC and compares the view
// with what was written. SetUp makes the folder before each test of the fixture and TearDown
// removes it afterwards, when the test's local views are already destroyed. The last test uses no
// folder and maps the running program instead.
class MappedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("mapped_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path write(const char* name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before a test opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path folder_;
};

TEST_F(MappedFile, ViewHoldsTheFileBytes) {
  // With 4096-byte pages this fills 17 pages and 368 bytes of the next, so the view ends inside a
  // page.
  std::string bytes(70000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 7);
  }
  korv::MappedFileC file;
  ASSERT_TRUE(file.open(write("data.bin", bytes).c_str())) << file.error();
  ASSERT_EQ(file.bytes().size(), bytes.size());
  EXPECT_TRUE(std::equal(file.bytes().begin(), file.bytes().end(),
                         reinterpret_cast<const std::uint8_t*>(bytes.data())));
}

TEST_F(MappedFile, EmptyFileIsAnEmptyView) {
  korv::MappedFileC file;
  ASSERT_TRUE(file.open(write("empty.bin", "").c_str())) << file.error();
  // Tells an empty file from a failed open, as bytes() is empty after both.
  EXPECT_TRUE(file.is_open());
  EXPECT_TRUE(file.bytes().empty());
}

TEST_F(MappedFile, MissingFileAndFolderAreErrors) {
  korv::MappedFileC file;
  EXPECT_FALSE(file.open((folder_ / "missing.bin").c_str()));
  EXPECT_NE(file.error().find("missing.bin"), std::string::npos) << file.error();
  // The object that just failed is used again, and after both failures it must be closed and
  // empty.
  EXPECT_FALSE(file.open(folder_.c_str()));
  EXPECT_FALSE(file.error().empty());
  EXPECT_FALSE(file.is_open());
  EXPECT_TRUE(file.bytes().empty());
}

TEST_F(MappedFile, MovedViewStaysValid) {
  korv::MappedFileC file;
  ASSERT_TRUE(file.open(write("data.bin", "abcdef").c_str()));
  korv::MappedFileC moved = std::move(file);
  EXPECT_FALSE(file.is_open());
  ASSERT_EQ(moved.bytes().size(), 6u);
  EXPECT_EQ(moved.bytes()[5], 'f');
}

TEST(MapExecutable, IsTheRunningProgramWhole) {
  const korv::MappedFileC& executable = korv::map_executable();
  ASSERT_TRUE(executable.is_open()) << executable.error();
  EXPECT_EQ(executable.bytes().size(), fs::file_size("/proc/self/exe"));
  ASSERT_GE(executable.bytes().size(), 4u);
  EXPECT_EQ(executable.bytes()[0], 0x7f);
  EXPECT_EQ(executable.bytes()[1], 'E');
  // Equal addresses show that a repeated call hands out the same view.
  EXPECT_EQ(&executable, &korv::map_executable());
}

}  // namespace
