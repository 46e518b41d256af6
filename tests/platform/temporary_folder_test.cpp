// The folder korv view and korv wzr keep a converted scene in: private, fresh for each
// object, and gone with everything in it when the object goes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Real folders are made on disk and checked through stat and std::filesystem, so the class is not
// taken at its word. One test looks for a folder again after its object's scope has ended; the
// other makes creation fail by pointing TMPDIR at a plain file, and restores the environment
// afterwards.
TEST(TemporaryFolder, IsPrivateFreshAndRemovedWithItsFiles) {
  std::string first_path;
  {
    korv::TemporaryFolderC first, second;
    std::string error;
    ASSERT_TRUE(first.make("korv_test_", error)) << error;
    ASSERT_TRUE(second.make("korv_test_", error)) << error;
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(fs::path(first.path()).filename().string().rfind("korv_test_", 0), 0u);
    struct stat info {};
    ASSERT_EQ(stat(first.path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    fs::create_directories(fs::path(first.path()) / "inner");
    std::ofstream(fs::path(first.path()) / "inner" / "scene.wzr") << "text";
    // Copied out because the check below runs when both objects, and the strings they hold, are
    // gone.
    first_path = first.path();
  }
  EXPECT_FALSE(fs::exists(first_path));
}

TEST(TemporaryFolder, SaysWhyWhenNoneCanBeMade) {
  const char* kept = std::getenv("TMPDIR");
  // Copied before setenv runs, since changing the variable may invalidate the pointer getenv
  // returned.
  const std::string before = kept != nullptr ? kept : "";
  const fs::path file = fs::path(::testing::TempDir()) / "temporary_folder_not_a_folder";
  std::ofstream(file) << "x";
  setenv("TMPDIR", file.c_str(), 1);
  korv::TemporaryFolderC folder;
  std::string error;
  EXPECT_FALSE(folder.make("korv_test_", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(folder.path().empty());
  if (kept != nullptr) {
    setenv("TMPDIR", before.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  fs::remove(file);
}

}  // namespace
