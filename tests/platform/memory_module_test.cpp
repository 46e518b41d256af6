// Modules loaded from bytes in memory: they run, they never touch the disk, two of them
// never get mixed up, and bytes that are no loadable module are refused with a reason.
#include "platform/memory_module.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dynamic_library.h"

namespace {

std::vector<std::uint8_t> read_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const char* path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename Function>
Function symbol(void* module, const char* name) {
  return reinterpret_cast<Function>(korv::find_module_symbol(module, name));
}

void* load(const std::vector<std::uint8_t>& image, const char* name) {
  std::string error;
  void* module = korv::load_module_from_memory(image, name, error);
  EXPECT_NE(module, nullptr) << error;
  return module;
}

TEST(MemoryModule, RunsFromBytesWithoutAFile) {
  std::vector<std::uint8_t> image = read_bytes(PROBE_A_MODULE);
  ASSERT_FALSE(image.empty()) << PROBE_A_MODULE;
  void* module = load(image, "probe_a.so");
  ASSERT_NE(module, nullptr);
  // The loader keeps nothing of the caller's bytes.
  std::fill(image.begin(), image.end(), 0);
  image.clear();
  image.shrink_to_fit();

  auto initialised = symbol<int (*)()>(module, "probe_initialised");
  ASSERT_NE(initialised, nullptr);
  EXPECT_EQ(initialised(), 1) << "static initialisers did not run";
  auto count = symbol<int (*)()>(module, "_Z19get_classdesc_countv");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 3);
  auto text = symbol<char* (*)()>(module, "get_dll_name");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text(), "probe_a.so - loader test module");

  // Mapped from an in-memory file, not from anything on disk.
  const std::string maps = read_text("/proc/self/maps");
  EXPECT_NE(maps.find("/memfd:probe_a.so"), std::string::npos) << maps;
}

// The system loader knows loaded objects by the path they came from; a second module
// must never be taken for the first one.
TEST(MemoryModule, TwoImagesAreTwoModules) {
  void* a = load(read_bytes(PROBE_A_MODULE), "probe_a.so");
  void* b = load(read_bytes(PROBE_B_MODULE), "probe_b.so");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(symbol<int (*)()>(a, "_Z19get_classdesc_countv")(), 3);
  EXPECT_EQ(symbol<int (*)()>(b, "_Z19get_classdesc_countv")(), 5);
}

TEST(MemoryModule, SameImageTwiceGivesTwoCopiesWithTheirOwnState) {
  const std::vector<std::uint8_t> image = read_bytes(PROBE_A_MODULE);
  void* first = load(image, "probe_a.so");
  void* second = load(image, "probe_a.so");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto next_first = symbol<int (*)()>(first, "probe_next");
  auto next_second = symbol<int (*)()>(second, "probe_next");
  ASSERT_NE(next_first, next_second);
  EXPECT_EQ(next_first(), 1);
  EXPECT_EQ(next_first(), 2);
  EXPECT_EQ(next_second(), 1);
}

TEST(MemoryModule, SymbolLookupIsExactAndOwnOnly) {
  void* module = load(read_bytes(PROBE_A_MODULE), "probe_a.so");
  ASSERT_NE(module, nullptr);
  EXPECT_NE(korv::find_module_symbol(module, "probe_next"), nullptr);
  EXPECT_EQ(korv::find_module_symbol(module, "Probe_Next"), nullptr);
  EXPECT_EQ(korv::find_module_symbol(module, "probe_nex"), nullptr);
  // Present in the C library the module uses, but not one of the module's exports.
  EXPECT_NE(korv::find_library_symbol(module, "malloc"), nullptr);
  EXPECT_EQ(korv::find_module_symbol(module, "malloc"), nullptr);
  EXPECT_EQ(korv::find_module_symbol(nullptr, "probe_next"), nullptr);
  EXPECT_EQ(korv::find_module_symbol(module, nullptr), nullptr);
}

struct RefusedImageC {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> with_byte(std::vector<std::uint8_t> bytes, std::size_t at,
                                    std::uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(std::min(size, bytes.size()));
  return bytes;
}

TEST(MemoryModule, BytesThatAreNoModuleAreRefused) {
  const std::vector<std::uint8_t> probe = read_bytes(PROBE_A_MODULE);
  ASSERT_GT(probe.size(), 8192u);
  const std::string text = "#!/bin/sh\necho this is no module\n";
  const std::vector<RefusedImageC> cases = {
      {"nothing", {}},
      {"a shell script", {text.begin(), text.end()}},
      {"only the ELF magic", {0x7f, 'E', 'L', 'F'}},
      {"an ELF header of the other word size", with_byte(probe, 4, 1)},
      {"a header without its program headers", cut(probe, 64)},
      {"cut inside the program headers", cut(probe, 100)},
      {"cut inside the first segment", cut(probe, 1000)},
      {"cut before its later segments", cut(probe, 6000)},
      {"a program header table beyond the end", with_byte(probe, 0x20 + 3, 0x7f)},
      {"the program test itself, an executable", read_bytes("/proc/self/exe")},
      {"a machine it cannot run", with_byte(with_byte(probe, 18, 0x28), 19, 0)},
  };
  for (const RefusedImageC& c : cases) {
    std::string error;
    EXPECT_EQ(korv::load_module_from_memory(c.bytes, "refused.so", error), nullptr) << c.what;
    EXPECT_NE(error.find("refused.so"), std::string::npos) << c.what << ": " << error;
  }
}

// Whatever the cut, the load either fails with a reason or gives a module; it never
// faults on bytes that are not there.
TEST(MemoryModule, EveryCutOfAModuleIsSafe) {
  const std::vector<std::uint8_t> probe = read_bytes(PROBE_A_MODULE);
  for (std::size_t size = 0; size < probe.size(); size += 509) {
    std::string error;
    void* module = korv::load_module_from_memory(cut(probe, size), "cut.so", error);
    if (module == nullptr) {
      EXPECT_FALSE(error.empty()) << size;
    } else {
      auto initialised = symbol<int (*)()>(module, "probe_initialised");
      ASSERT_NE(initialised, nullptr) << size;
      EXPECT_EQ(initialised(), 1) << size;
    }
  }
}

}  // namespace

namespace {

// Module files are read once, bounded, and never waited on: what is no regular file or
// larger than any module is refused at once, naming the path.
TEST(ModuleFile, OnlyRegularFilesOfAModulesSizeAreRead) {
  const std::string folder = std::string(std::getenv("TEST_TMPDIR") != nullptr
                                             ? std::getenv("TEST_TMPDIR")
                                             : "/tmp/") +
                             "module_file_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
  const std::string fifo = folder + "/fifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = folder + "/huge.so";
  std::ofstream(huge).close();
  // Sparse: no disk space is used.
  ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(korv::kMaxModuleFileBytes + 1)), 0);
  struct CaseC {
    std::string path;
    const char* why;
  };
  const CaseC cases[] = {
      {fifo, "not a regular file"},
      {folder, "not a regular file"},
      {huge, "larger than any module"},
      {folder + "/absent.so", "No such file"},
  };
  for (const CaseC& c : cases) {
    std::string error;
    EXPECT_EQ(korv::load_module_file(c.path.c_str(), error), nullptr) << c.path;
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  std::string error;
  void* module = korv::load_module_file(PROBE_B_MODULE, error);
  ASSERT_NE(module, nullptr) << error;
  auto count = symbol<int (*)()>(module, "_Z19get_classdesc_countv");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 5);
  unlink(fifo.c_str());
  unlink(huge.c_str());
  rmdir(folder.c_str());
}

// An in-memory copy counts against the file size limit (ulimit -f); a module file larger
// than the limit still loads, from the checked file itself.
TEST(ModuleFile, LoadsUnderAFileSizeLimitSmallerThanTheModule) {
  struct stat module_stat {};
  ASSERT_EQ(stat(PROBE_B_MODULE, &module_stat), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t below = static_cast<rlim_t>(module_stat.st_size / 2);
    const rlimit limit{below, below};
    std::string error;
    void* module = setrlimit(RLIMIT_FSIZE, &limit) == 0
                       ? korv::load_module_file(PROBE_B_MODULE, error)
                       : nullptr;
    auto count = module != nullptr ? symbol<int (*)()>(module, "_Z19get_classdesc_countv") : nullptr;
    _exit(count != nullptr && count() == 5 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
