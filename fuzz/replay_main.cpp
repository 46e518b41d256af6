// Replays kept inputs through a target with the normal compiler:
//   korv_fuzz_replay TARGET FILE_OR_FOLDER...
// Every file of a folder is one input. Exit 0 when all of them went through; a fault
// ends the process as it would in the fuzzer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "platform/regular_file.h"

namespace {

struct TargetS {
  const char* name;
  int (*run)(const std::uint8_t*, std::size_t);
};

#define KORV_FUZZ_TARGET_ENTRY(name) {#name, fuzz_##name},
constexpr TargetS kTargets[] = {KORV_FUZZ_TARGET_LIST(KORV_FUZZ_TARGET_ENTRY)};
#undef KORV_FUZZ_TARGET_ENTRY

// Kept inputs are small; the bound only keeps a wrong path (a device, a huge file) from
// being read without end.
constexpr korv::FileLimitC kInputLimit{std::uint64_t{256} << 20, "a kept input"};

bool replay_file(const TargetS& target, const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!korv::read_regular_file(path.c_str(), kInputLimit, bytes, error)) {
    std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::printf("%s: %s (%zu bytes)\n", target.name, path.c_str(), bytes.size());
  std::fflush(stdout);
  target.run(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 marks a wrong command line, 1 an unreadable file or no inputs. A target name alone
  // gives argc 2 and ends here.
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  const TargetS* target = nullptr;
  for (const TargetS& t : kTargets) {
    if (std::strcmp(t.name, argv[1]) == 0) {
      target = &t;
    }
  }
  if (target == nullptr) {
    std::fprintf(stderr, "unknown target %s\n", argv[1]);
    return 2;
  }
  std::size_t inputs = 0;
  for (int i = 2; i < argc; ++i) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code argument a missing path does not throw; it counts as a plain file and
    // fails in replay_file.
    if (std::filesystem::is_directory(argv[i], error)) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
        // Subfolders are skipped, not descended into.
        if (entry.is_regular_file()) {
          files.push_back(entry.path());
        }
      }
      // Directory order is unspecified; sorting makes each run replay a folder in the same order.
      std::sort(files.begin(), files.end());
    } else {
      files.emplace_back(argv[i]);
    }
    for (const auto& file : files) {
      if (!replay_file(*target, file)) {
        return 1;
      }
      ++inputs;
    }
  }
  // An empty folder would otherwise look like a successful replay.
  if (inputs == 0) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  return 0;
}
