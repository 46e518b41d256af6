// The one file writer: what it refuses, what it keeps whole when a write fails (a
// real full disk, a read-only file system, a file size limit, no permission) and what
// a SIGINT or SIGTERM leaves behind.
#include "platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A missing or unreadable path gives an empty string, not an error, so comparing with expected
// non-empty text also proves that the file is there.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unnamed stream is closed at the end of the statement, so the bytes are in the file when this
// returns. An existing file is truncated first.
void write_plain(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Only a view: text has to outlive it. A temporary string in the same call is fine, because it
// lives until the full expression ends.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every name in folder, so a test sees a temporary file left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted to compare with a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Runs body in a child process and returns what it wrote to the pipe and its status.
struct ChildResultC {
  std::string said;
  int status = 0;
};

// Limits, mounts, user changes and fatal signals set up by body end with the child and never touch
// the test process. A gtest check inside body would not be counted by the parent, so body reports
// through its returned string instead.
ChildResultC in_child(const std::function<std::string()>& body) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const std::string said = body();
    if (write(ends[1], said.data(), said.size()) < 0) {
      _exit(3);
    }
    // _exit skips static destructors and exit handlers, so the child never runs the parent's test
    // teardown. Status 3 above marks a failed pipe write.
    _exit(0);
  }
  // The parent has to give up its own write end, or the read loop below would never see the end of
  // the pipe and would hang.
  close(ends[1]);
  ChildResultC result;
  char buffer[512];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    result.said.append(buffer, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  // Waiting comes after draining the pipe, so a child with more to say than the pipe holds cannot
  // block forever against a waiting parent.
  waitpid(child, &result.status, 0);
  return result;
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test name and process id together keep test programs running at the same time out of each
    // other's folders. Remains of an earlier run under the same name are cleared before use.
    folder_ = fs::path(::testing::TempDir()) /
              ("output_file_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The result is ignored: usually nothing is mounted here and the call just fails.
    umount2(folder_.c_str(), MNT_DETACH);
    // remove_all needs write permission on the folder, which the permission case takes away.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_F(OutputFileTest, WritesNewAndReplacesRegularFiles) {
  const fs::path fresh = folder_ / "fresh.dmo";
  const fs::path old = folder_ / "old.dmo";
  // The earlier file is far longer than its replacement, 5000 bytes against 5, so an overwrite in
  // place without truncation would show as leftover text.
  write_plain(old, std::string(5000, 'o'));
  std::string error;
  ASSERT_TRUE(korv::write_file_whole(fresh.string(), bytes_of("new bytes"), error)) << error;
  ASSERT_TRUE(korv::write_file_whole(old.string(), bytes_of("short"), error)) << error;
  EXPECT_EQ(read_all(fresh), "new bytes");
  EXPECT_EQ(read_all(old), "short");
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"fresh.dmo", "old.dmo"}));
}

TEST_F(OutputFileTest, ModeIsTheCallersLessTheUmask) {
  const mode_t previous = umask(027);
  std::string error;
  const bool written =
      korv::write_file_whole((folder_ / "player").string(), bytes_of("x"), error, 0777);
  // The umask belongs to the whole process and a failed ASSERT returns at once, so it is put back
  // before the result is checked.
  umask(previous);
  ASSERT_TRUE(written) << error;
  struct stat info {};
  ASSERT_EQ(stat((folder_ / "player").c_str(), &info), 0);
  // 0777 less 027 leaves 0750; the mask drops the file type bits from st_mode.
  EXPECT_EQ(info.st_mode & 07777, 0750u);
}

TEST_F(OutputFileTest, RefusesTargetsThatAreNotRegularFiles) {
  const fs::path victim = folder_ / "victim.txt";
  write_plain(victim, "precious");
  fs::create_symlink(victim, folder_ / "link.dmo");
  fs::create_symlink(folder_ / "nowhere.txt", folder_ / "dangling.dmo");
  ASSERT_EQ(mkfifo((folder_ / "pipe.dmo").c_str(), 0600), 0);
  fs::create_directories(folder_ / "folder.dmo");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (folder_ / "socket.dmo").string();
  // sun_path is a fixed array. This check keeps the copy below, which includes the closing NUL,
  // inside it when the temporary folder has a long path.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Closing the socket does not remove its name, so the socket file stays in the folder as a
  // target.
  close(listener);
  struct CaseC {
    const char* label;
    std::string target;
    const char* said;
  };
  // Each case pairs a target with words its error has to contain. The name ending in a slash
  // points to nothing that exists, so the slash alone has to cause the refusal.
  const CaseC cases[] = {
      {"symbolic link to a file", (folder_ / "link.dmo").string(), "symbolic link"},
      {"dangling symbolic link", (folder_ / "dangling.dmo").string(), "symbolic link"},
      {"FIFO (never opened, so no hang)", (folder_ / "pipe.dmo").string(), "a FIFO"},
      {"folder", (folder_ / "folder.dmo").string(), "a folder"},
      {"device", "/dev/null", "a device"},
      {"socket", socket_path, "a socket"},
      {"name ending in a slash", (folder_ / "dir").string() + "/", "names a folder"},
      {"missing folder", (folder_ / "none" / "x.dmo").string(), "no such file or directory"},
      {"empty name", "", "no file name"},
  };
  for (const CaseC& c : cases) {
    std::string error;
    EXPECT_FALSE(korv::write_file_whole(c.target, bytes_of("overwritten"), error)) << c.label;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.label << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.label;
  }
  // Refusal has to leave everything as it was: the link still a link, its file unchanged, the
  // dangling link's destination not created, and no temporary name in the folder.
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.dmo"));
  EXPECT_FALSE(fs::exists(folder_ / "nowhere.txt"));
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"dangling.dmo", "folder.dmo", "link.dmo",
                                                         "pipe.dmo", "socket.dmo", "victim.txt"}));
}

// The fixed names older writers used, planted as links, are never written through.
TEST_F(OutputFileTest, PlantedTemporaryNamesAreNotFollowed) {
  const fs::path victim = folder_ / "victim.txt";
  write_plain(victim, "precious");
  for (const char* planted : {"out.dmo.part", "out.dmo.partial", ".out.dmo", ".out.dmo.tmp"}) {
    fs::create_symlink(victim, folder_ / planted);
  }
  std::string error;
  // All planted links lead to victim, so a writer opening one of these names without care would
  // replace its text.
  ASSERT_TRUE(korv::write_file_whole((folder_ / "out.dmo").string(), bytes_of("document"), error))
      << error;
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_EQ(read_all(folder_ / "out.dmo"), "document");
}

TEST_F(OutputFileTest, TemporaryFileIsNewBesideTheTargetAndGoesWithoutCommit) {
  const fs::path target = folder_ / "video.mp4";
  write_plain(target, "old video");
  {
    // The inner scope ends both files before the last checks: first has a write but no commit and
    // is dropped by its destructor, second is abandoned explicitly.
    korv::OutputFileC first;
    korv::OutputFileC second;
    std::string error;
    ASSERT_TRUE(first.open(target.string(), error, 0666, true)) << error;
    ASSERT_TRUE(second.open(target.string(), error, 0666, true)) << error;
    EXPECT_NE(first.temporary_path(), second.temporary_path());
    for (const korv::OutputFileC* file : {&first, &second}) {
      const fs::path temporary = file->temporary_path();
      // Being in the target's own folder keeps both names on one file system, which a rename
      // needs. The extension is kept as well, as some programs choose the output format by it.
      EXPECT_EQ(temporary.parent_path(), folder_);
      EXPECT_EQ(temporary.filename().string().rfind(".video.mp4.", 0), 0u) << temporary;
      EXPECT_EQ(temporary.extension(), ".mp4");
      // symlink_status looks at the name itself, so a link to a regular file would not pass.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temporary)));
    }
    ASSERT_TRUE(first.write("half", 4, error));
    second.abandon();
    // The two names are the target and first's temporary file; second's has already gone.
    EXPECT_EQ(names_in(folder_).size(), 2u);
  }
  EXPECT_EQ(read_all(target), "old video");
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"video.mp4"}));
}

// Two writers on one target: each has its own temporary file, the last commit wins whole.
TEST_F(OutputFileTest, RacingWritersLeaveOneWholeFile) {
  const fs::path target = folder_ / "out.dmo";
  const std::string long_bytes(100000, 'a');
  const std::string short_bytes(300, 'b');
  korv::OutputFileC slow;
  korv::OutputFileC fast;
  std::string error;
  ASSERT_TRUE(slow.open(target.string(), error)) << error;
  // slow stops halfway, fast opens, writes and commits, then slow writes its other 50000 bytes and
  // commits. With a shared temporary file the two contents would mix or one commit would fail.
  ASSERT_TRUE(slow.write(long_bytes.data(), long_bytes.size() / 2, error));
  ASSERT_TRUE(fast.open(target.string(), error)) << error;
  ASSERT_TRUE(fast.write(short_bytes.data(), short_bytes.size(), error));
  ASSERT_TRUE(fast.commit(error)) << error;
  EXPECT_EQ(read_all(target), short_bytes);
  ASSERT_TRUE(slow.write(long_bytes.data() + long_bytes.size() / 2, long_bytes.size() / 2, error));
  ASSERT_TRUE(slow.commit(error)) << error;
  EXPECT_EQ(read_all(target), long_bytes);
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"out.dmo"}));
}

// A file another program wrote under the temporary name (as ffmpeg does) is committed.
TEST_F(OutputFileTest, CommitsWhatAnotherProgramWroteUnderTheTemporaryName) {
  const fs::path target = folder_ / "video.mp4";
  korv::OutputFileC file;
  std::string error;
  ASSERT_TRUE(file.open(target.string(), error, 0666, true)) << error;
  const std::string temporary = file.temporary_path();
  // Removing and recreating the name gives a different file from the one open() made, so commit
  // has to go by the name and not by its own descriptor.
  fs::remove(temporary);
  write_plain(temporary, "encoded elsewhere");
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(read_all(target), "encoded elsewhere");
}

// What a failing disk leaves: the earlier file whole, no temporary file, the cause named.
struct FailureC {
  const char* label;
  const char* cause;
  std::function<bool(const fs::path& folder)> prepare;  // in the child; false: cannot here
};

TEST_F(OutputFileTest, FailuresKeepTheEarlierFileAndNameTheCause) {
  const std::string earlier(1000, 'e');
  const std::string bigger(300000, 'n');
  const FailureC cases[] = {
      {"file size limit", "file too large",
       [](const fs::path&) {
         // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, it
         // lets write fail with EFBIG instead. The 300000 new bytes exceed the limit of 65536.
         signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{64 * 1024, 64 * 1024};
         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
       }},
      {"full tmpfs", "no space left on device",
       [&earlier](const fs::path& folder) {
         // The child gets its own mount namespace, made private so that the tmpfs does not spread
         // to the parent's. This needs privileges; without them the case is skipped.
         if (unshare(CLONE_NEWNS) != 0 ||
             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=128k") != 0) {
           return false;
         }
         // The new mount hides the file the parent wrote, so the earlier file is created again
         // inside it. Its 1000 bytes fit in 128 KiB, the 300000 new ones do not.
         write_plain(folder / "target", earlier);
         return true;
       }},
      {"read-only file system", "read-only file system",
       [&earlier](const fs::path& folder) {
         if (unshare(CLONE_NEWNS) != 0 ||
             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
           return false;
         }
         write_plain(folder / "target", earlier);
         // Read-only comes last, because the earlier file has to be written first.
         return mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       }},
      {"folder without write permission", "permission denied",
       [](const fs::path& folder) {
         chmod(folder.c_str(), 0555);
         // Root writes anywhere: the writer runs as nobody.
         return geteuid() != 0 || setuid(65534) == 0;
       }},
  };
  for (const FailureC& c : cases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write_plain(folder_ / "target", earlier);
    const ChildResultC child = in_child([&]() -> std::string {
      if (!c.prepare(folder_)) {
        return "skip";
      }
      std::string error;
      if (korv::write_file_whole((folder_ / "target").string(), bytes_of(bigger), error)) {
        return "written";
      }
      // Checked in the child, since its tmpfs is not visible from the parent.
      const bool kept = read_all(folder_ / "target") == earlier;
      return error + (kept ? "|kept" : "|lost") + "|" + std::to_string(names_in(folder_).size());
    });
    ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << c.label;
    if (child.said == "skip") {
      std::printf("%s: cannot be set up here\n", c.label);
      continue;
    }
    // The cause has to end the message, the earlier file has to be kept and one name has to
    // remain, as in ": permission denied|kept|1".
    EXPECT_NE(child.said.find(std::string(": ") + c.cause + "|kept|1"), std::string::npos)
        << c.label << ": " << child.said;
    EXPECT_EQ(child.said.rfind("cannot write ", 0), 0u) << child.said;
    // The chmod is made on the real folder and outlasts the child, so access is restored here for
    // the steps that follow.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(read_all(folder_ / "target"), earlier) << c.label;
  }
}

// A signal mid-write removes the temporary file and ends the process by that signal;
// a program that handles the signal itself goes on, but the file is no longer committed.
TEST_F(OutputFileTest, SignalsRemoveTheTemporaryFile) {
  struct CaseC {
    const char* label;
    int signal_number;
    void (*before)(int);  // the handler the program had, or SIG_DFL / SIG_IGN
    bool ends_by_signal;
    const char* said;
  };
  // volatile sig_atomic_t is a type a signal handler may set. Only a child's copy changes, so the
  // parent's stays 0 and each later child starts from 0.
  static volatile sig_atomic_t handled = 0;
  const CaseC cases[] = {
      {"SIGTERM", SIGTERM, SIG_DFL, true, ""},
      {"SIGINT", SIGINT, SIG_DFL, true, ""},
      {"SIGTERM with the program's handler", SIGTERM, [](int) { handled = 1; }, false,
       "handled|cannot write"},
      {"SIGTERM ignored stays ignored", SIGTERM, SIG_IGN, false, "committed"},
  };
  for (const CaseC& c : cases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write_plain(folder_ / "target", "earlier");
    const ChildResultC child = in_child([&]() -> std::string {
      // Set before open, so that the file finds this handling already in place.
      signal(c.signal_number, c.before);
      korv::OutputFileC file;
      std::string error;
      if (!file.open((folder_ / "target").string(), error) || !file.write("new", 3, error)) {
        return error;
      }
      // raise returns only after a handler has run, so with SIG_DFL the child is expected to end
      // here and never reach commit.
      raise(c.signal_number);
      const bool committed = file.commit(error);
      return std::string(handled != 0 ? "handled|" : "") + (committed ? "committed" : error);
    });
    if (c.ends_by_signal) {
      EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == c.signal_number)
          << c.label;
      EXPECT_EQ(read_all(folder_ / "target"), "earlier") << c.label;
    } else {
      EXPECT_TRUE(WIFEXITED(child.status)) << c.label;
      // Compared as a beginning only, because the error text goes on after "cannot write".
      EXPECT_EQ(child.said.rfind(c.said, 0), 0u) << c.label << ": " << child.said;
    }
    EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"target"})) << c.label;
  }
}

// Once no file is being written, the program's own handling of the signals is back.
TEST_F(OutputFileTest, HandlersAreRestoredAfterTheLastFile) {
  struct sigaction before {};
  // With no new action given, sigaction only reports the current one.
  sigaction(SIGTERM, nullptr, &before);
  {
    korv::OutputFileC file;
    std::string error;
    ASSERT_TRUE(file.open((folder_ / "target").string(), error)) << error;
    struct sigaction during {};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);

  // A handler the program sets while a file is written is its own and stays.
  void (*const own)(int) = [](int) {};
  {
    korv::OutputFileC file;
    std::string error;
    ASSERT_TRUE(file.open((folder_ / "target").string(), error)) << error;
    // When the file ends, this handler is no longer the one open() installed, so it must not be
    // replaced by the saved one.
    signal(SIGTERM, own);
  }
  struct sigaction kept {};
  sigaction(SIGTERM, nullptr, &kept);
  EXPECT_EQ(kept.sa_handler, own);
  // Later tests in this process get the original handling back.
  sigaction(SIGTERM, &before, nullptr);
}

TEST(ErrorCauseTest, StartsLowerCaseAndKeepsAcronyms) {
  // The C library's own texts start with a capital, as in "No space left on device". The failure
  // cases above expect the same lower-case wording.
  EXPECT_EQ(korv::error_cause(ENOSPC), "no space left on device");
  EXPECT_EQ(korv::error_cause(EROFS), "read-only file system");
  EXPECT_EQ(korv::error_cause(EACCES), "permission denied");
}

}  // namespace
