// Starting programs: the argument vector reaches the program word for word, the streams
// go where they are asked to, a program that cannot start says why at once, SIGPIPE is
// reset only when asked, and no child outlives the object that started it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ChildProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TEST_TMPDIR");
    folder_ = fs::path(tmp != nullptr ? tmp : fs::temp_directory_path().string()) /
              ("korv_child_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "bin");
    old_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    old_folder_ = fs::current_path();
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::current_path(old_folder_);
    fs::remove_all(folder_);
  }

  void write_script(const fs::path& path, const std::string& body, fs::perms perms) {
    std::ofstream script(path);
    script << "#!/bin/sh\n" << body << "\n";
    script.close();
    fs::permissions(path, perms);
  }

  // Runs /bin/sh -c script with the options and waits: the wait status.
  static int run_shell(const std::string& script, const korv::ChildOptionsC& options = {}) {
    korv::ChildProcessC child;
    std::string error;
    EXPECT_TRUE(child.start("/bin/sh", {"sh", "-c", script}, options, error)) << error;
    return child.wait();
  }

  fs::path folder_;
  fs::path old_folder_;
  std::string old_path_;
};

TEST_F(ChildProcess, ExitStatusAndEndSignalAreTold) {
  const int exited = run_shell("exit 3");
  ASSERT_TRUE(korv::exited_normally(exited));
  EXPECT_EQ(korv::exit_status_of(exited), 3);
  const int killed = run_shell("kill -TERM $$");
  ASSERT_FALSE(korv::exited_normally(killed));
  EXPECT_EQ(korv::end_signal_of(killed), SIGTERM);
}

// Blanks, quotes and shell syntax are one argument each and run nothing.
TEST_F(ChildProcess, EachWordIsOneArgument) {
  const fs::path out = folder_ / "words.txt";
  const std::vector<std::string> words = {"a b", "$(touch PWNED)", "'q\"", ";", ""};
  std::vector<std::string> argv = {"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out.string()};
  argv.insert(argv.end(), words.begin(), words.end());
  korv::ChildProcessC child;
  std::string error;
  ASSERT_TRUE(child.start("/bin/sh", argv, {}, error)) << error;
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(read_text(out), "a b|$(touch PWNED)|'q\"|;||");
  EXPECT_FALSE(fs::exists("PWNED"));
}

TEST_F(ChildProcess, StreamsGoWhereTheyAreAsked) {
  int input[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  const fs::path out = folder_ / "out.txt";
  const fs::path err = folder_ / "err.txt";
  const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(out_fd, 0);
  ASSERT_GE(err_fd, 0);
  korv::ChildOptionsC options;
  options.streams = {input[0], out_fd, err_fd};
  korv::ChildProcessC child;
  std::string error;
  ASSERT_TRUE(child.start("/bin/sh", {"sh", "-c", "tr a-z A-Z; echo said >&2"}, options, error))
      << error;
  close(input[0]);
  ASSERT_EQ(write(input[1], "frames\n", 7), 7);
  // The write end is close-on-exec, so the child sees the input end here.
  close(input[1]);
  EXPECT_EQ(child.wait(), 0);
  close(out_fd);
  close(err_fd);
  EXPECT_EQ(read_text(out), "FRAMES\n");
  EXPECT_EQ(read_text(err), "said\n");

  // The null device reads as empty and swallows what is written.
  korv::ChildOptionsC null_options;
  null_options.streams = {korv::ChildStreamsC::kNullDevice, korv::ChildStreamsC::kNullDevice,
                          korv::ChildStreamsC::kNullDevice};
  const int status = run_shell(
      "for fd in 0 1 2; do test \"$(readlink /proc/$$/fd/$fd)\" = /dev/null || exit 1; done",
      null_options);
  EXPECT_EQ(status, 0);
}

// A piped input is fed until it is closed; captured errors are kept aside and read
// back from their end.
TEST_F(ChildProcess, PipedInputAndCapturedErrors) {
  korv::ChildOptionsC options;
  options.streams = {korv::ChildStreamsC::kPipe, korv::ChildStreamsC::kNullDevice,
                     korv::ChildStreamsC::kCapture};
  korv::ChildProcessC child;
  std::string error;
  ASSERT_TRUE(
      child.start("/bin/sh", {"sh", "-c", "wc -c >&2; echo last >&2; exit 2"}, options, error))
      << error;
  const std::string frame(100000, 'x');  // more than a pipe holds at once
  int cause = 0;
  EXPECT_TRUE(child.write_input(frame.data(), frame.size(), cause)) << cause;
  EXPECT_TRUE(child.write_input("yz", 2, cause)) << cause;
  child.close_input();
  const int status = child.wait();
  ASSERT_TRUE(korv::exited_normally(status));
  EXPECT_EQ(korv::exit_status_of(status), 2);
  EXPECT_EQ(child.captured_errors(4096), "100002\nlast\n");
  EXPECT_EQ(child.captured_errors(5), "last\n");
  EXPECT_FALSE(child.write_input("a", 1, cause));
}

// Writing to a child that stopped reading fails with EPIPE instead of ending this process.
TEST_F(ChildProcess, WritingToAStoppedChildFails) {
  korv::ignore_broken_pipe();
  korv::ChildOptionsC options;
  options.streams.input = korv::ChildStreamsC::kPipe;
  korv::ChildProcessC child;
  std::string error;
  ASSERT_TRUE(child.start("/bin/sh", {"sh", "-c", "exit 0"}, options, error)) << error;
  ASSERT_EQ(child.wait(), 0);
  const std::string frame(100000, 'x');
  int cause = 0;
  EXPECT_FALSE(child.write_input(frame.data(), frame.size(), cause));
  EXPECT_EQ(cause, EPIPE);
  signal(SIGPIPE, SIG_DFL);
}

TEST_F(ChildProcess, WhatCannotStartSaysWhyAtOnce) {
  write_script(folder_ / "bin" / "not_executable", "exit 0", fs::perms::owner_read);
  write_script(folder_ / "bin" / "runs", "exit 0", fs::perms::owner_all);
  // An executable in the current folder is found only through an empty PATH entry.
  write_script(folder_ / "here", "exit 0", fs::perms::owner_all);
  setenv("PATH", (":" + (folder_ / "bin").string() + "::").c_str(), 1);
  fs::current_path(folder_);
  struct CaseC {
    std::string program;
    bool starts;
    std::string error;
  };
  const CaseC cases[] = {
      {"runs", true, ""},
      {(folder_ / "bin" / "runs").string(), true, ""},
      {"no-such-program", false, "no no-such-program in PATH"},
      {"here", false, "no here in PATH"},
      {"not_executable", false, "no not_executable in PATH"},
      {(folder_ / "bin" / "not_executable").string(), false,
       "cannot start " + (folder_ / "bin" / "not_executable").string() + ": permission denied"},
      {(folder_ / "missing").string(), false,
       "cannot start " + (folder_ / "missing").string() + ": no such file or directory"},
      {"", false, "no program to start"},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.program);
    korv::ChildProcessC child;
    std::string error;
    EXPECT_EQ(child.start(c.program, {"name"}, {}, error), c.starts);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(child.running(), c.starts);
    if (c.starts) {
      EXPECT_EQ(child.wait(), 0);
    }
    // Nothing is left to wait for once a start failed or the child was waited for.
    EXPECT_EQ(child.wait(), -1);
  }
}

TEST_F(ChildProcess, FindExecutableSearchesOnlyNamedFolders) {
  write_script(folder_ / "bin" / "tool", "exit 0", fs::perms::owner_all);
  write_script(folder_ / "bin" / "plain", "exit 0", fs::perms::owner_read);
  fs::create_directories(folder_ / "bin" / "folder");
  write_script(folder_ / "cwd_tool", "exit 0", fs::perms::owner_all);
  setenv("PATH", ("::" + (folder_ / "bin").string()).c_str(), 1);
  fs::current_path(folder_);
  const std::pair<std::string, std::string> cases[] = {
      {"tool", (folder_ / "bin" / "tool").string()},
      {"plain", ""},
      {"folder", ""},
      {"cwd_tool", ""},
      {"bin/tool", ""},
      {"", ""},
  };
  for (const auto& [name, found] : cases) {
    EXPECT_EQ(korv::find_executable(name), found) << name;
  }
  unsetenv("PATH");
  EXPECT_EQ(korv::find_executable("tool"), "");
}

// A shell started with SIGPIPE ignored cannot be ended by it; the default is restored
// only when asked.
TEST_F(ChildProcess, SigpipeIsResetOnlyWhenAsked) {
  struct sigaction old_action {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_action);
  const int inherited = run_shell("kill -PIPE $$; exit 7");
  korv::ChildOptionsC reset;
  reset.default_sigpipe = true;
  const int restored = run_shell("kill -PIPE $$; exit 7", reset);
  sigaction(SIGPIPE, &old_action, nullptr);
  ASSERT_TRUE(korv::exited_normally(inherited));
  EXPECT_EQ(korv::exit_status_of(inherited), 7);
  ASSERT_FALSE(korv::exited_normally(restored));
  EXPECT_EQ(korv::end_signal_of(restored), SIGPIPE);
}

TEST_F(ChildProcess, NoChildOutlivesItsOwner) {
  const fs::path pid_file = folder_ / "pid";
  pid_t pid = 0;
  {
    korv::ChildProcessC child;
    std::string error;
    ASSERT_TRUE(child.start(
        "/bin/sh", {"sh", "-c", "echo $$ > \"$0\"; exec sleep 30", pid_file.string()}, {}, error))
        << error;
    while (read_text(pid_file).empty() || read_text(pid_file).back() != '\n') {
      usleep(1000);
    }
    pid = static_cast<pid_t>(std::stol(read_text(pid_file)));
    ASSERT_EQ(kill(pid, 0), 0);
  }
  // Ended and waited for: not even a zombie is left.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
