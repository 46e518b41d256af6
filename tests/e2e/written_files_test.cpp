// What korv build, korv pack, korv render --video and demo's exports leave behind when
// their output is a link or a special file, when the disk is full, when two builds
// race on one output and when they are killed while they write: the earlier file
// whole or the new one whole, never a mix, never a file written through a link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/folder_watch.h"
#include "tests/e2e/player_probe_ids.h"
#include "tests/support/process_run.h"
#include "tests/support/player_document.h"

namespace {

namespace fs = std::filesystem;
using e2e::ProcessResultC;

// Two projects whose documents differ in length, so a mix of both is seen.
const char* const kFirstProject = R"({"name": "First", "tempo": [120, 4], "length": "10s",
  "files": [{"name": "set", "path": "scene.wzr"}], "layers": []})";
const char* const kSecondProject = R"({"name": "Second", "tempo": [120, 4], "length": "20s",
  "layers": []})";

std::string read_file(const fs::path& path) { return e2e::read_text_file(path); }

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(random());
  }
  return bytes;
}

// Temporary files of target left in its folder.
std::vector<std::string> temporaries_of(const fs::path& target) {
  std::vector<std::string> names;
  const std::string prefix = "." + target.filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) {
      names.push_back(entry.path().filename().string());
    }
  }
  return names;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether some process still runs with text in its command line (ffmpeg writing a file).
bool process_mentions(const std::string& text) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::string line = read_file(entry.path() / "cmdline");
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void small_file_size_limit() {
  // A write past the limit fails with EFBIG, as on a full disk, instead of a signal.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{16 * 1024, 16 * 1024};
  setrlimit(RLIMIT_FSIZE, &limit);
}

class WrittenFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ =
        fs::temp_directory_path() / ("written_files_e2e_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "plugins");
    fs::copy_file(KORV_EXECUTABLE, root_ / "korv");
    fs::copy_file(FMOD_MODULE, root_ / "fmod.so");
    fs::copy_file(WZR_MODULE, root_ / "wzr.so");
    fs::copy_file(PLAYER_PROBE_MODULE, root_ / "plugins" / "player_probe.so");
    fs::copy_file(KORV_SOURCE_DIR "/content/sample_scene.wzr", root_ / "scene.wzr");
    write_file(root_ / "first.json", kFirstProject);
    write_file(root_ / "second.json", kSecondProject);
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  void SetUp() override {
    folder_ = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
  }

  static std::map<std::string, std::optional<std::string>> env() { return e2e::headless_env(); }

  ProcessResultC korv(const std::vector<std::string>& arguments, void (*before_exec)() = nullptr) {
    return e2e::finish_process(
        root_, e2e::start_process(root_, (root_ / "korv").string(), arguments, env(), before_exec));
  }

  // The document a project gives, built once into the suite's folder.
  std::string built(const std::string& project) {
    const fs::path document = root_ / (project + ".dmo");
    if (!fs::exists(document)) {
      const ProcessResultC run = korv({"build", project + ".json", "-o", document.string()});
      EXPECT_EQ(run.exit_code, 0) << run.err;
    }
    return read_file(document);
  }

  // A document of the player's test effect, 240 frames of 160x120 at 60 frames a second.
  fs::path video_document() {
    player_test::DocumentPlanC plan;
    plan.length = 8192;
    plan.layout_width = 160;
    plan.layout_height = 120;
    plan.effects = {{player_probe::kProbeEffectId, "probe", 0, 0x7fffff00}};
    const std::vector<std::uint8_t> bytes = player_test::write_player_document(plan);
    const fs::path path = folder_ / "video.dmo";
    write_file(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }

  // korv pack's arguments for a player with modules, document and music of random bytes.
  std::vector<std::string> pack_arguments(const fs::path& out) {
    const fs::path in = folder_ / "in";
    fs::create_directories(in);
    std::uint32_t seed = 1;
    for (const char* name :
         {"fmod.so", "wzr.so", "img.so", "jp2.so", "png2.so", "demo.dmo", "music.mp3"}) {
      write_file(in / name, random_bytes(400000, seed++));
    }
    return {"pack",
            "--player",
            DEMO_EXECUTABLE,
            "--doc",
            (in / "demo.dmo").string(),
            "--music",
            (in / "music.mp3").string(),
            "--modules",
            in.string(),
            "--pictures",
            KORV_SOURCE_DIR "/content/dialog",
            "-o",
            out.string()};
  }

  // A korv run stopped (SIGSTOP) while the temporary file of target exists: the run
  // is then half way through writing target.
  struct StoppedRunC {
    pid_t process = -1;
    std::string temporary;  // empty when the run ended before it could be stopped
  };

  StoppedRunC start_and_stop_while_writing(const std::vector<std::string>& arguments,
                                           const fs::path& target) {
    e2e::FolderWatchC watch(target.parent_path());
    StoppedRunC run;
    run.process = e2e::start_process(root_, (root_ / "korv").string(), arguments, env());
    // Whatever the writer makes beside the target is its temporary file.
    std::string name = watch.wait_for("", std::chrono::seconds(10));
    while (name == target.filename().string()) {
      name = watch.wait_for("", std::chrono::seconds(10));
    }
    kill(run.process, SIGSTOP);
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(run.process), &info, WSTOPPED | WEXITED | WNOWAIT);
    if (info.si_code == CLD_STOPPED && !name.empty() && fs::exists(target.parent_path() / name)) {
      run.temporary = (target.parent_path() / name).string();
    }
    return run;
  }

  // Delivers signal_number to a run stopped mid-write and waits for it to end. Runs
  // that were too quick to be stopped are tried again, a few times. video: the run's
  // ffmpeg writes the temporary file.
  void interrupt_mid_write(const std::vector<std::string>& arguments, const fs::path& target,
                           int signal_number, const std::string& label, bool video = false) {
    const std::string earlier = "an earlier " + target.filename().string();
    for (int attempt = 0; attempt < 10; ++attempt) {
      write_file(target, earlier);
      const std::vector<std::string> before = names_in(target.parent_path());
      StoppedRunC run = start_and_stop_while_writing(arguments, target);
      kill(run.process, signal_number);
      kill(run.process, SIGCONT);
      const ProcessResultC result = e2e::finish_process(root_, run.process);
      if (run.temporary.empty()) {
        continue;
      }
      EXPECT_NE(result.exit_code, 0) << label << ": " << result.err;
      EXPECT_FALSE(result.timed_out) << label;
      EXPECT_EQ(read_file(target), earlier) << label << ": the earlier file was not kept whole";
      if (signal_number != SIGKILL) {
        EXPECT_EQ(names_in(target.parent_path()), before) << label << ": a temporary file was left";
      }
      // Nothing goes on writing the temporary file once korv is gone (ffmpeg dies with it).
      for (int wait = 0; wait < 100 && process_mentions(run.temporary); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_FALSE(process_mentions(run.temporary)) << label << ": still written by a process";
      EXPECT_EQ(read_file(target), earlier) << label;
      // ffmpeg was killed with korv, not left to finish a short video (its index, the
      // "moov" box, is written last).
      if (video) {
        for (const std::string& left : temporaries_of(target)) {
          EXPECT_EQ(read_file(target.parent_path() / left).find("moov"), std::string::npos)
              << label << ": ffmpeg finished " << left;
        }
      }
      return;
    }
    ADD_FAILURE() << label << ": never caught while writing";
  }

  static fs::path root_;
  fs::path folder_;
};

fs::path WrittenFiles::root_;

TEST_F(WrittenFiles, LinksAndSpecialTargetsAreRefusedWithOneLine) {
  const fs::path victim = folder_ / "victim.txt";
  write_file(victim, "precious");
  fs::create_symlink(victim, folder_ / "link.dmo");
  ASSERT_EQ(mkfifo((folder_ / "fifo.dmo").c_str(), 0600), 0);
  fs::create_directories(folder_ / "folder.dmo");
  struct CaseC {
    const char* label;
    std::vector<std::string> arguments;
    const char* said;
  };
  fs::create_directories(folder_ / "frames");
  fs::create_symlink(victim, folder_ / "frames" / "frame_000000.png");
  const std::string link = (folder_ / "link.dmo").string();
  const CaseC cases[] = {
      {"build to a link", {"build", "first.json", "-o", link}, "symbolic link"},
      {"build to a FIFO", {"build", "first.json", "-o", (folder_ / "fifo.dmo").string()}, "a FIFO"},
      {"build to a folder",
       {"build", "first.json", "-o", (folder_ / "folder.dmo").string()},
       "a folder"},
      {"build to a device", {"build", "first.json", "-o", "/dev/null"}, "a device"},
      {"pack to a link", pack_arguments(link), "symbolic link"},
      {"render onto a planted frame link",
       {"render", video_document().string(), "--out", (folder_ / "frames").string(), "--frames",
        "0"},
       "frame_000000.png: it is a symbolic link"},
      {"render into a folder that is a file",
       {"render", video_document().string(), "--out", victim.string(), "--frames", "0"},
       "victim.txt: not a directory"},
  };
  for (const CaseC& c : cases) {
    const ProcessResultC run = korv(c.arguments);
    EXPECT_EQ(run.exit_code, 1) << c.label;
    // One line of refusal, after the scene's warning about its missing picture.
    const std::vector<std::string> lines = e2e::text_lines(run.err);
    ASSERT_FALSE(lines.empty()) << c.label;
    EXPECT_NE(lines.back().find(c.said), std::string::npos) << c.label << ": " << run.err;
    EXPECT_EQ(run.err.find("cannot write"), run.err.rfind("cannot write")) << c.label;
  }
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.dmo"));
  EXPECT_TRUE(fs::is_fifo(folder_ / "fifo.dmo"));
}

// The fixed temporary names of earlier versions, planted as links, are not written through.
TEST_F(WrittenFiles, PlantedTemporaryLinksAreNotFollowed) {
  const fs::path victim = folder_ / "victim.txt";
  write_file(victim, "precious");
  const fs::path out = folder_ / "out.dmo";
  fs::create_symlink(victim, folder_ / "out.dmo.part");
  fs::create_symlink(victim, folder_ / "out.dmo.partial");
  const ProcessResultC build = korv({"build", "first.json", "-o", out.string()});
  ASSERT_EQ(build.exit_code, 0) << build.err;
  EXPECT_EQ(read_file(out), built("first"));
  const ProcessResultC pack = korv(pack_arguments(out));
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(read_file(victim), "precious");
  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u) << "the packed player is executable";
}

TEST_F(WrittenFiles, FullDiskKeepsTheEarlierDocumentAndSaysWhy) {
  const fs::path out = folder_ / "out.dmo";
  ASSERT_GT(built("first").size(), 16u * 1024) << "the document must not fit under the limit";
  write_file(out, "an earlier document");
  const ProcessResultC run =
      korv({"build", "first.json", "-o", out.string()}, small_file_size_limit);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("cannot write " + out.string() + ": file too large"), std::string::npos)
      << run.err;
  EXPECT_EQ(read_file(out), "an earlier document");
  EXPECT_EQ(temporaries_of(out), std::vector<std::string>{});
}

// Two builds to one output, the first stopped half way while the second runs to its
// end: each finishes with its own whole document, the last one to finish wins.
TEST_F(WrittenFiles, RacingBuildsLeaveOneWholeDocument) {
  const std::string first = built("first");
  const std::string second = built("second");
  ASSERT_NE(first, second);
  const fs::path out = folder_ / "out.dmo";
  for (int attempt = 0; attempt < 10; ++attempt) {
    fs::remove(out);
    StoppedRunC slow =
        start_and_stop_while_writing({"build", "first.json", "-o", out.string()}, out);
    if (slow.temporary.empty()) {
      kill(slow.process, SIGCONT);
      e2e::finish_process(root_, slow.process);
      continue;
    }
    const ProcessResultC fast = korv({"build", "second.json", "-o", out.string()});
    EXPECT_EQ(fast.exit_code, 0) << fast.err;
    EXPECT_EQ(read_file(out), second);
    kill(slow.process, SIGCONT);
    const ProcessResultC slow_result = e2e::finish_process(root_, slow.process);
    EXPECT_EQ(slow_result.exit_code, 0) << slow_result.err;
    EXPECT_EQ(read_file(out), first) << "the slow build's own whole document";
    EXPECT_EQ(temporaries_of(out), std::vector<std::string>{});
    return;
  }
  FAIL() << "the first build was never caught while writing";
}

TEST_F(WrittenFiles, KilledWritersKeepTheEarlierFile) {
  const bool have_ffmpeg =
      !e2e::run_process(root_, "/bin/sh", {"-c", "command -v ffmpeg"}, {}).out.empty();
  const fs::path document = folder_ / "out.dmo";
  const fs::path player = folder_ / "player";
  const fs::path video = folder_ / "out.mp4";
  const std::vector<std::string> build = {"build", "first.json", "-o", document.string()};
  const std::vector<std::string> pack = pack_arguments(player);
  const std::vector<std::string> render = {"render", video_document().string(), "--video",
                                           video.string()};
  for (const int signal_number : {SIGTERM, SIGKILL}) {
    const std::string name = signal_number == SIGTERM ? "SIGTERM" : "SIGKILL";
    interrupt_mid_write(build, document, signal_number, "korv build, " + name);
    interrupt_mid_write(pack, player, signal_number, "korv pack, " + name);
    if (have_ffmpeg) {
      interrupt_mid_write(render, video, signal_number, "korv render --video, " + name, true);
    }
  }
}

TEST_F(WrittenFiles, DemoExportsNeitherFollowLinksNorLoseFilesOnAFullDisk) {
  const fs::path player = folder_ / "demo";
  const ProcessResultC packed = korv(pack_arguments(player));
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  const fs::path elsewhere = folder_ / "elsewhere";
  fs::create_directories(elsewhere);
  auto run_demo = [&](const char* the_switch, void (*before_exec)()) {
    return e2e::finish_process(elsewhere, e2e::start_process(elsewhere, player.string(),
                                                             {the_switch}, env(), before_exec));
  };

  // music.mp3 is a link to another file: refused, the other file untouched.
  const fs::path victim = folder_ / "victim.txt";
  write_file(victim, "precious");
  fs::create_symlink(victim, folder_ / "music.mp3");
  const ProcessResultC linked = run_demo("/em", nullptr);
  EXPECT_NE(linked.exit_code, 0);
  EXPECT_NE(linked.err.find("music failed to be exported."), std::string::npos) << linked.err;
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_EQ(read_file(folder_ / "demo.dmo"), read_file(folder_ / "in" / "demo.dmo"));
  fs::remove(folder_ / "music.mp3");

  // A full disk: the earlier demo.dmo stays whole.
  write_file(folder_ / "demo.dmo", "an earlier document");
  const ProcessResultC full = run_demo("/em", small_file_size_limit);
  EXPECT_NE(full.exit_code, 0);
  EXPECT_NE(full.err.find("demo failed to be exported."), std::string::npos) << full.err;
  EXPECT_EQ(read_file(folder_ / "demo.dmo"), "an earlier document");
  EXPECT_EQ(temporaries_of(folder_ / "demo.dmo"), std::vector<std::string>{});
}

}  // namespace
