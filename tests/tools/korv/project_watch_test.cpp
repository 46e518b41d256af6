// What korv play --watch counts as a change of a project's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/korv/project_watch.h"

namespace {

namespace fs = std::filesystem;
using ClockT = ProjectWatchC::ClockT;

class ProjectWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests run as processes side by side: each keeps a folder of its own.
    folder_ = fs::path(::testing::TempDir()) /
              (std::string("project_watch_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write(project(), "{}");
    write(picture(), "png");
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path project() const { return folder_ / "project.json"; }
  fs::path picture() const { return folder_ / "picture.png"; }
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  // A look after the poll interval, as the frame loop makes it.
  bool look() {
    now_ += ProjectWatchC::kPollInterval;
    return watch_.changed(now_);
  }
  // A change counts when the next look finds the files as they were.
  void expect_change_after_it_settles() {
    EXPECT_FALSE(look()) << "seen, not yet settled";
    EXPECT_TRUE(look());
    EXPECT_FALSE(look()) << "a change is reported once";
  }

  fs::path folder_;
  ProjectWatchC watch_;
  ClockT::time_point now_ = ClockT::now();
};

TEST_F(ProjectWatch, EveryWayAnEditorSavesIsAChange) {
  struct Case {
    const char* what;
    void (*edit)(const fs::path& project, const fs::path& picture);
  };
  const Case cases[] = {
      {"written in place, longer",
       [](const fs::path& p, const fs::path&) { write(p, R"({"name": "x"})"); }},
      {"written in place, same size, later time",
       [](const fs::path& p, const fs::path&) {
         write(p, "[]");
         fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(2));
       }},
      {"a new file renamed over it",
       [](const fs::path& p, const fs::path&) {
         write(p.string() + ".tmp", "[1]");
         fs::rename(p.string() + ".tmp", p);
       }},
      {"an imported file changed", [](const fs::path&, const fs::path& i) { write(i, "png2"); }},
      {"an imported file removed", [](const fs::path&, const fs::path& i) { fs::remove(i); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    watch_ = ProjectWatchC{};
    watch_.watch({project().string(), picture().string()});
    EXPECT_FALSE(look()) << "nothing changed yet";
    c.edit(project(), picture());
    expect_change_after_it_settles();
  }
}

TEST_F(ProjectWatch, FilesAreLookedAtOncePerIntervalAndAMissingOneComingIsAChange) {
  const fs::path later = folder_ / "later.wzr";
  watch_.watch({project().string(), later.string(), project().string()});
  EXPECT_FALSE(look());
  write(later, "*SCENE");
  EXPECT_FALSE(watch_.changed(now_ + ProjectWatchC::kPollInterval / 2)) << "too soon to look";
  expect_change_after_it_settles();
}

TEST_F(ProjectWatch, AFileWrittenInPiecesCountsOnceItStaysTheSame) {
  watch_.watch({project().string()});
  EXPECT_FALSE(look());
  write(project(), "");  // truncated first, as an editor writing in place does
  EXPECT_FALSE(look());
  write(project(), R"({"name": "half)");
  EXPECT_FALSE(look()) << "still being written";
  write(project(), R"({"name": "whole"})");
  EXPECT_FALSE(look());
  EXPECT_TRUE(look());
}

TEST_F(ProjectWatch, AChangeWhileBusyIsSeenAfterTheNextWatch) {
  watch_.watch({project().string()});
  // The project changes while it is being built; the build then watches its files.
  write(project(), R"({"changed": true})");
  watch_.watch({project().string(), picture().string()});
  expect_change_after_it_settles();
}

TEST_F(ProjectWatch, NewestChangeIsTheLatestModificationTime) {
  fs::last_write_time(picture(), fs::last_write_time(project()) + std::chrono::seconds(5));
  watch_.watch({project().string(), picture().string()});
  EXPECT_EQ(watch_.newest_change(), fs::last_write_time(picture()));
}

}  // namespace
