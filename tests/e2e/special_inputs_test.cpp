// Special files handed to every reader of the built programs, as a careless or hostile
// user would: a FIFO that never gets a writer, a folder, an endless device and a sparse
// file of gigabytes, given as a document, a scene file, a picture, a project text and
// music to korv and as demo's own files. Each gives its one line and exit code under a
// time limit, without blocking or reading. And music that does not decode is said once
// while the production plays on to its end on the steady clock.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/player_probe_ids.h"
#include "tests/support/process_run.h"
#include "tests/support/player_document.h"

namespace {

namespace fs = std::filesystem;
using e2e::ProcessResultC;

constexpr const char* kModules[] = {"fmod.so", "wzr.so", "img.so", "jp2.so", "png2.so"};
constexpr std::int32_t kDocumentLength = 400;  // ticks: about 0.2 s

// The time a run may take before it counts as hung: far above the tens of milliseconds
// a refusal takes, so a loaded machine never trips it, and short enough that a reader
// that took an endless device's bytes is stopped before it takes the machine's memory.
constexpr std::chrono::seconds kHang(10);

fs::path built_module(const std::string& name) {
  if (name == "fmod.so") return FMOD_MODULE;
  if (name == "wzr.so") return WZR_MODULE;
  if (name == "img.so") return IMG_MODULE;
  if (name == "jp2.so") return JP2_MODULE;
  return PNG2_MODULE;
}

enum class SpecialE { fifo, folder, endless_device, huge };

struct SpecialC {
  const char* what;
  SpecialE kind;
  const char* reason;  // for huge: empty, each reader names its own limit
};

const SpecialC kSpecials[] = {
    {"a FIFO that never gets a writer", SpecialE::fifo, "not a regular file: a FIFO"},
    {"a folder", SpecialE::folder, "not a regular file: a folder"},
    {"a link to an endless device", SpecialE::endless_device,
     "not a regular file: a character device"},
    {"a sparse file of 3 GiB", SpecialE::huge, ""},
};

// Puts the special file at path, in place of whatever was there.
void make_special(SpecialE kind, const fs::path& path) {
  fs::remove_all(path);
  switch (kind) {
    case SpecialE::fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case SpecialE::folder:
      fs::create_directories(path);
      break;
    case SpecialE::endless_device:
      fs::create_symlink("/dev/zero", path);
      break;
    case SpecialE::huge: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);  // holes only: nothing is written
      ::close(fd);
      break;
    }
  }
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path corpus_file(const std::string& name) {
  return fs::path(KORV_SOURCE_DIR) / "../shared/corpus" / name;
}

class SpecialInputs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("korv_special_e2e_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "plugins");
    fs::copy_file(KORV_EXECUTABLE, root_ / "korv");
    fs::copy_file(DEMO_EXECUTABLE, root_ / "demo");
    for (const char* module : kModules) {
      fs::copy_file(built_module(module), root_ / module);
    }
    fs::copy_file(PLAYER_PROBE_MODULE, root_ / "plugins" / "player_probe.so");
    player_test::DocumentPlanC plan;
    plan.length = kDocumentLength;
    plan.layout_width = 64;
    plan.layout_height = 48;
    plan.effects = {{player_probe::kProbeEffectId, "probe", 0, 0x7fffff00}};
    write_bytes(root_ / "good.dmo", player_test::write_player_document(plan));
    fs::copy_file(fs::path(KORV_SOURCE_DIR) / "tests/fixtures/sound/chirp_1500ms.mp3",
                  root_ / "good.mp3");
    // A player carrying its modules, for /sm: its music and document come from files.
    fs::create_directories(root_ / "packed");
    const ProcessResultC packed = e2e::run_process(
        root_, (root_ / "korv").string(),
        {"pack", "--player", "demo", "--doc", "good.dmo", "--music", "good.mp3", "--modules",
         root_.string(), "-o", "packed/demo"},
        e2e::headless_env());
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  // demo's own files in the file mode: a good document and music unless a row replaces one.
  static void lay_out_demo_files() {
    fs::remove_all(root_ / "demo.dmo");
    fs::remove_all(root_ / "music.mp3");
    fs::copy_file(root_ / "good.dmo", root_ / "demo.dmo");
    fs::copy_file(root_ / "good.mp3", root_ / "music.mp3");
  }

  static ProcessResultC run(const std::string& program, const std::vector<std::string>& arguments,
                            bool debug = false) {
    auto env = e2e::headless_env();
    env["KORV_PROBE_LOG"] = (root_ / "probe.log").string();
    if (debug) {
      env["KORV_DEBUG"] = "1";
    }
    fs::remove(root_ / "probe.log");
    return e2e::run_process(root_, (root_ / program).string(), arguments, env, kHang);
  }

  static fs::path root_;
};

fs::path SpecialInputs::root_;

// One reader: where the special file goes, the command line, and what it answers.
struct ReaderC {
  const char* name;
  const char* program;
  const char* input;               // the special file's name in the run's folder
  std::vector<std::string> words;  // the command line, "@" standing for the input
  int exit_code;
  // The lines expected on stderr: "%" stands for the special file's reason.
  std::vector<std::string> lines;
  const char* too_large;  // the reason for the huge file
  // demo's fixed lines say no reason: the debug log has this line ("%" as above).
  const char* debug_line = "";
};

const ReaderC kReaders[] = {
    {"korv dump", "korv", "input.dmo", {"dump", "@"}, 1,
     {"korv dump: cannot read input.dmo: %"}, "too large for a document: 3 GiB (at most 1 GiB)"},
    {"korv eval", "korv", "input.dmo", {"eval", "@", "--at", "0"}, 1,
     {"korv eval: loading input.dmo failed (result 3): %"},
     "too large for a document: 3 GiB (at most 1 GiB)"},
    {"korv play", "korv", "input.dmo", {"play", "@"}, 1, {"korv play: loading input.dmo failed: %"},
     "too large for a document: 3 GiB (at most 1 GiB)"},
    {"korv wzr", "korv", "input.wzr", {"wzr", "@"}, 1, {"korv wzr: cannot read input.wzr: %"},
     "too large for a scene file: 3 GiB (at most 2 GiB)"},
    {"korv view", "korv", "input.wzr", {"view", "@", "--render", "frames"}, 1,
     {"korv view: cannot read the scene file input.wzr: %"},
     "too large for a scene file: 3 GiB (at most 2 GiB)"},
    {"korv image", "korv", "input.png", {"image", "@"}, 1, {"korv image: input.png: %"},
     "too large for a picture: 3 GiB (at most 256 MiB)"},
    {"korv build", "korv", "input.json", {"build", "@", "-o", "built.dmo"}, 1,
     {"korv build: input.json: %"}, "too large for a project text: 3 GiB (at most 256 MiB)"},
    {"korv play --music", "korv", "input.mp3", {"play", "good.dmo", "--music", "@"}, 1,
     {"korv play: cannot read the music file input.mp3: %"},
     "too large for music: 3 GiB (at most 256 MiB)"},
    {"korv render --music", "korv", "input.mp3",
     {"render", "good.dmo", "--video", "video.mp4", "--music", "@"}, 1,
     {"korv render: cannot read the music file input.mp3: %"},
     "too large for music: 3 GiB (at most 256 MiB)"},
    {"korv pack --doc", "korv", "input.dmo",
     {"pack", "--player", "demo", "--doc", "@", "--music", "good.mp3", "-o", "packed.out"}, 1,
     {"korv pack: cannot read input.dmo: %"}, "too large for a document: 3 GiB (at most 1 GiB)"},
    {"korv pack --music", "korv", "input.mp3",
     {"pack", "--player", "demo", "--doc", "good.dmo", "--music", "@", "-o", "packed.out"}, 1,
     {"korv pack: cannot read input.mp3: %"}, "too large for music: 3 GiB (at most 256 MiB)"},
    {"demo /sa's music.mp3", "demo", "music.mp3", {"/sa"}, 10,
     {"Fatal Error: loading music failed."}, "too large for music: 3 GiB (at most 256 MiB)",
     "music.mp3: %"},
    {"demo /sa's demo.dmo", "demo", "demo.dmo", {"/sa"}, 10,
     {"Load Error: Cannot open file for input.", "Fatal Error: loading demo failed."},
     "too large for a document: 3 GiB (at most 1 GiB)", "Load: demo.dmo: %"},
    {"packed demo /sm's music.mp3", "packed/demo", "music.mp3", {"/sm"}, 10,
     {"Fatal Error: loading music failed."}, "too large for music: 3 GiB (at most 256 MiB)",
     "music.mp3: %"},
    {"packed demo /sm's demo.dmo", "packed/demo", "demo.dmo", {"/sm"}, 10,
     {"Load Error: Cannot open file for input.", "Fatal Error: loading demo failed."},
     "too large for a document: 3 GiB (at most 1 GiB)", "Load: demo.dmo: %"},
};

void PrintTo(const ReaderC& reader, std::ostream* out) { *out << reader.name; }

class SpecialInputsOfOneReader : public SpecialInputs,
                                 public ::testing::WithParamInterface<ReaderC> {};

TEST_P(SpecialInputsOfOneReader, GiveOneLineAtOnce) {
  const ReaderC& reader = GetParam();
  if (std::string(reader.name) == "korv render --music" && access("/usr/bin/ffmpeg", X_OK) != 0) {
    GTEST_SKIP() << "korv render --video needs ffmpeg";
  }
  for (const SpecialC& special : kSpecials) {
    SCOPED_TRACE(special.what);
    lay_out_demo_files();
    make_special(special.kind, root_ / reader.input);
    std::vector<std::string> arguments = reader.words;
    std::replace(arguments.begin(), arguments.end(), std::string("@"), std::string(reader.input));
    const ProcessResultC result = run(reader.program, arguments);
    ASSERT_FALSE(result.timed_out) << reader.name << " blocked";
    EXPECT_EQ(result.exit_code, reader.exit_code) << result.err;
    std::vector<std::string> expected = reader.lines;
    const std::string reason = special.kind == SpecialE::huge ? reader.too_large : special.reason;
    for (std::string& line : expected) {
      if (const std::size_t at = line.find('%'); at != std::string::npos) {
        line.replace(at, 1, reason);
      }
    }
    EXPECT_EQ(e2e::text_lines(result.err), expected);
    EXPECT_FALSE(fs::exists(root_ / "probe.log")) << "nothing was played";
    if (std::string debug_line = reader.debug_line; !debug_line.empty()) {
      debug_line.replace(debug_line.find('%'), 1, reason);
      const ProcessResultC debug = run(reader.program, arguments, true);
      ASSERT_FALSE(debug.timed_out) << reader.name << " blocked";
      const std::vector<std::string> lines = e2e::text_lines(debug.err);
      EXPECT_EQ(std::count(lines.begin(), lines.end(), debug_line), 1) << debug.err;
    }
    fs::remove_all(root_ / reader.input);
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, SpecialInputsOfOneReader, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<ReaderC>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// Music that is there but is no music: the line says so once, and the production plays
// to its end without it (the probe saw scene time go on from the start to the end).
TEST_F(SpecialInputs, MusicThatDoesNotDecodeIsSaidOnceAndTheProductionPlaysOn) {
  std::mt19937 random(23);
  std::vector<std::uint8_t> garbage(64 * 1024);
  for (std::uint8_t& byte : garbage) {
    byte = static_cast<std::uint8_t>(random());
  }
  struct CaseC {
    const char* what;
    fs::path source;  // empty: write bytes instead
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<CaseC> cases = {
      {"random bytes", {}, garbage},
      {"zeros", {}, std::vector<std::uint8_t>(64 * 1024, 0)},
      {"a five-byte stream", corpus_file("mp3/iso_vectors/l3-nonstandard-small.bit"), {}},
      {"a stream cut in its first frames", corpus_file("mp3/iso_vectors/fuzz_l3-compl-cut.mp3"), {}},
  };
  const std::string says =
      "the music does not decode (Unknown file format): playing on the steady clock, without sound";
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.source.empty() && !fs::exists(c.source)) {
      std::printf("skipped %s: the corpus is not here\n", c.what);
      continue;
    }
    lay_out_demo_files();
    fs::remove(root_ / "music.mp3");
    if (c.source.empty()) {
      write_bytes(root_ / "music.mp3", c.bytes);
    } else {
      fs::copy_file(c.source, root_ / "music.mp3");
    }

    const ProcessResultC play = run("korv", {"play", "good.dmo", "--music", "music.mp3"});
    ASSERT_FALSE(play.timed_out);
    EXPECT_EQ(play.exit_code, 0) << play.err;
    EXPECT_EQ(e2e::text_lines(play.err), std::vector<std::string>{"korv play: music.mp3: " + says});
    EXPECT_EQ(play.out.rfind("played ", 0), 0u) << play.out;

    const ProcessResultC demo = run("demo", {"/sa"}, true);
    ASSERT_FALSE(demo.timed_out);
    EXPECT_EQ(demo.exit_code, 0) << demo.err;
    const std::vector<std::string> lines = e2e::text_lines(demo.err);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), says), 1) << demo.err;
    std::vector<int> times;
    for (const std::string& line : e2e::text_lines(e2e::read_text_file(root_ / "probe.log"))) {
      if (line.rfind("eval ", 0) == 0) {
        times.push_back(std::stoi(line.substr(5)));
      }
    }
    ASSERT_GE(times.size(), 2u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_LT(times.front(), kDocumentLength / 2);
    EXPECT_GE(times.back(), kDocumentLength / 2) << "the clock went on without the music";
  }
}

}  // namespace
