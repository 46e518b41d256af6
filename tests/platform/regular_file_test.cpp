// Reading files from outside: every way in (the open file, the whole read into a
// container, the whole read into huge-page memory) refuses what is not a regular file
// without waiting and bounds the size before reading, and a file that changes while it
// is read is either read as it stood or refused.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_bytes.h"
#include "platform/regular_file.h"

namespace {

namespace fs = std::filesystem;
using FailureE = korv::RegularFileC::FailureE;

constexpr korv::FileLimitC kMusic{std::uint64_t{256} << 20, "music"};

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("regular_file_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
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

// What one read attempt gave, from a child process.
struct OutcomeC {
  bool finished = false;  // false: it was still busy (blocked, or reading on) after the wait
  bool ok = false;
  int failure = 0;
  std::string error;
};

using AttemptF = std::function<OutcomeC()>;

// Runs attempt in a child process, so that a read that blocks forever or grows without
// end fails this test instead of hanging or exhausting the run. The wait is a hang
// detector far above anything a refusal takes, not a speed limit.
OutcomeC run_apart(const AttemptF& attempt) {
  int channel[2];
  if (::pipe(channel) != 0) {
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
#if !defined(__SANITIZE_ADDRESS__)
    // A read that takes memory without end stops here rather than on the machine.
    const rlimit memory{std::uint64_t{4} << 30, std::uint64_t{4} << 30};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    const OutcomeC outcome = attempt();
    const std::string text = std::string(outcome.ok ? "1" : "0") +
                             static_cast<char>('0' + outcome.failure) + "\n" + outcome.error;
    [[maybe_unused]] const ssize_t written = ::write(channel[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  OutcomeC outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ::close(channel[0]);
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  if (text.size() < 3) {
    return outcome;
  }
  outcome.finished = true;
  outcome.ok = text[0] == '1';
  outcome.failure = text[1] - '0';
  outcome.error = text.substr(text.find('\n') + 1);
  return outcome;
}

// The three ways a reader takes a file.
struct ReaderC {
  const char* name;
  std::function<OutcomeC(const std::string& path, const korv::FileLimitC& limit)> read;
};

const ReaderC kReaders[] = {
    {"RegularFileC::open",
     [](const std::string& path, const korv::FileLimitC& limit) {
       korv::RegularFileC file;
       const bool ok = file.open(path.c_str(), limit);
       return OutcomeC{true, ok, static_cast<int>(file.failure()), file.error()};
     }},
    {"read_regular_file",
     [](const std::string& path, const korv::FileLimitC& limit) {
       std::vector<std::uint8_t> bytes;
       std::string error;
       const bool ok = korv::read_regular_file(path.c_str(), limit, bytes, error);
       if (!ok && !bytes.empty()) {
         error += " (with bytes left behind)";
       }
       return OutcomeC{true, ok, -1, error};
     }},
    {"FileBytesC::read",
     [](const std::string& path, const korv::FileLimitC& limit) {
       korv::FileBytesC file;
       const bool ok = file.read(path.c_str(), limit);
       std::string error = file.error();
       if (!ok && !file.bytes().empty()) {
         error += " (with bytes left behind)";
       }
       return OutcomeC{true, ok, -1, error};
     }},
};

TEST_F(RegularFileTest, WhatIsNotAReadableRegularFileIsRefusedWithoutWaiting) {
  const fs::path fifo = folder_ / "music.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer ever comes
  fs::create_symlink(fifo, folder_ / "link_to_fifo.mp3");
  fs::create_directories(folder_ / "folder.mp3");
  // Sparse: three gigabytes that take no room on the disk.
  const fs::path huge = folder_ / "huge.mp3";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
    ::close(fd);
  }
  fs::path socket_path = folder_ / "socket.mp3";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const bool socket_made = socket_path.string().size() < sizeof address.sun_path &&
                           (std::strcpy(address.sun_path, socket_path.c_str()),
                            ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);

  struct CaseC {
    const char* what;
    std::string path;
    FailureE failure;
    std::string words;
  };
  std::vector<CaseC> cases = {
      {"a FIFO with no writer", fifo.string(), FailureE::special, "not a regular file: a FIFO"},
      {"a link to a FIFO", (folder_ / "link_to_fifo.mp3").string(), FailureE::special,
       "not a regular file: a FIFO"},
      {"a folder", (folder_ / "folder.mp3").string(), FailureE::folder,
       "not a regular file: a folder"},
      {"an endless device", "/dev/zero", FailureE::special, "not a regular file: a character device"},
      {"a file far over the limit", huge.string(), FailureE::too_large,
       "too large for music: 3 GiB (at most 256 MiB)"},
      {"a missing file", (folder_ / "missing.mp3").string(), FailureE::missing,
       "no such file or directory"},
      {"a path through a file", (huge / "inside.mp3").string(), FailureE::missing,
       "not a directory"},
      {"no name at all", "", FailureE::missing, "no file name"},
  };
  // Reads at once as empty: a reader that looked only at the size would take it.
  if (fs::is_character_file("/dev/null")) {
    cases.push_back({"an empty device", "/dev/null", FailureE::special,
                     "not a regular file: a character device"});
  } else {
    std::printf("/dev/null is no device on this machine: that case is left out\n");
  }
  if (socket_made) {
    cases.push_back({"a socket", socket_path.string(), FailureE::special, "not a regular file: a socket"});
  }
  const fs::path locked = write("locked.mp3", "ID3");
  fs::permissions(locked, fs::perms::none);
  if (::geteuid() != 0) {  // root reads every file
    cases.push_back({"a file nobody may read", locked.string(), FailureE::unreadable, "permission denied"});
  }

  for (const ReaderC& reader : kReaders) {
    for (const CaseC& c : cases) {
      SCOPED_TRACE(std::string(reader.name) + ", " + c.what);
      const OutcomeC outcome = run_apart([&] { return reader.read(c.path, kMusic); });
      ASSERT_TRUE(outcome.finished) << "it blocked or read on";
      EXPECT_FALSE(outcome.ok);
      EXPECT_EQ(outcome.error, c.words);
      if (outcome.failure >= 0) {  // the readers that tell the kind of failure
        EXPECT_EQ(outcome.failure, static_cast<int>(c.failure));
      }
    }
  }
  ::close(listener);
}

TEST_F(RegularFileTest, TheLimitIsInclusive) {
  const std::string bytes = pattern(1000, 1);
  const fs::path path = write("limit.txt", bytes);
  for (const ReaderC& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    EXPECT_TRUE(reader.read(path.string(), {1000, "a test file"}).ok);
    const OutcomeC over = reader.read(path.string(), {999, "a test file"});
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.error, "too large for a test file: 1000 bytes (at most 999 bytes)");
  }
}

TEST_F(RegularFileTest, ReadsWholeFilesOfEverySize) {
  // Empty, tiny, just past one huge page of memory, and several of them.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, (std::size_t{2} << 20) + 1,
                                 (std::size_t{7} << 20) + 5}) {
    SCOPED_TRACE(size);
    const std::string bytes = pattern(size, 3);
    const fs::path path = write("f", bytes);
    korv::FileBytesC file;
    ASSERT_TRUE(file.read(path.c_str(), kMusic)) << file.error();
    EXPECT_TRUE(file.bytes() == bytes);
    std::string text;
    std::vector<std::uint8_t> vector;
    std::string error;
    ASSERT_TRUE(korv::read_regular_file(path.c_str(), kMusic, text, error)) << error;
    EXPECT_TRUE(text == bytes);
    ASSERT_TRUE(korv::read_regular_file(path.c_str(), kMusic, vector, error)) << error;
    EXPECT_TRUE(std::string(vector.begin(), vector.end()) == bytes);
  }
}

TEST_F(RegularFileTest, ReadsAtOffsetsAndStopsAtTheSizeItOpenedWith) {
  const std::string bytes = pattern(10000, 7);
  const fs::path path = write("offsets.bin", bytes);
  korv::RegularFileC file;
  ASSERT_TRUE(file.open(path.c_str(), kMusic)) << file.error();
  EXPECT_EQ(file.size(), bytes.size());
  char buffer[300];
  struct CaseC {
    std::uint64_t offset;
    std::size_t count;
    std::int64_t expected;
  };
  const CaseC cases[] = {
      {0, 300, 300},      // the start
      {9900, 300, 100},   // a read over the end is cut at it
      {10000, 300, 0},    // at the end
      {50000, 300, 0},    // far past it
      {123, 0, 0},        // nothing asked
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.offset);
    ASSERT_EQ(file.read_at(c.offset, buffer, c.count), c.expected);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(c.expected)),
              bytes.substr(static_cast<std::size_t>(std::min<std::uint64_t>(c.offset, bytes.size())),
                           static_cast<std::size_t>(c.expected)));
  }
  // Bytes appended after the open are not followed, and are noticed.
  std::ofstream(path, std::ios::binary | std::ios::app) << "more";
  EXPECT_EQ(file.read_at(9990, buffer, 300), 10);
  EXPECT_FALSE(file.unchanged());
  EXPECT_EQ(file.failure(), FailureE::changed);
  EXPECT_EQ(file.error(), "changed while it was read");
}

TEST_F(RegularFileTest, AFileCutAfterItWasOpenedIsNotReadAsWhole) {
  const std::string bytes = pattern(5000, 2);
  const fs::path path = write("cut.bin", bytes);
  korv::RegularFileC file;
  ASSERT_TRUE(file.open(path.c_str(), kMusic)) << file.error();
  fs::resize_file(path, 1000);
  std::string buffer(5000, '\0');
  EXPECT_FALSE(file.read_exactly(0, buffer.data(), buffer.size()));
  EXPECT_EQ(file.error(), "changed while it was read");
}

// Another program writing the file out meanwhile, then cutting it back piece by piece:
// every read gives the file as it stood at one moment (a beginning of the whole) or says
// that it changed, and never faults on bytes that went away.
TEST_F(RegularFileTest, AFileChangingMeanwhileGivesOneStateOrAnError) {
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
    korv::FileBytesC file;
    if (file.read(path.c_str(), kMusic)) {
      ASSERT_LE(file.bytes().size(), whole.size());
      EXPECT_TRUE(file.bytes() == std::string_view(whole).substr(0, file.bytes().size()))
          << "a read of " << file.bytes().size() << " bytes is no state the file was in";
    } else {
      ++changed;
      EXPECT_EQ(file.error(), "changed while it was read");
    }
  }
  writer.join();
  std::printf("%d of %d reads saw the file change\n", changed, reads);
}

TEST(ByteSizeText, NamesSizesInTheirUnit) {
  struct CaseC {
    std::uint64_t bytes;
    const char* text;
  };
  const CaseC cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {std::uint64_t{1} << 20, "1 MiB"},
      {std::uint64_t{256} << 20, "256 MiB"},
      {(std::uint64_t{3} << 29), "1.5 GiB"},
      {std::uint64_t{1} << 30, "1 GiB"},
      {(std::uint64_t{1} << 20) + 1, "1.0 MiB"},
  };
  for (const CaseC& c : cases) {
    EXPECT_EQ(korv::byte_size_text(c.bytes), c.text) << c.bytes;
  }
}

}  // namespace
