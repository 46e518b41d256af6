// korv play and korv render as users run them, on documents that use the player test
// effects (in the plugins folder of a copy of korv): play in a window of a chosen size
// and from a chosen time, render frame by frame at fixed steps of scene time, and
// encode those frames with the music into a video (checked with ffprobe).
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/player_probe_ids.h"
#include "tests/support/process_run.h"
#include "tests/support/player_document.h"

namespace {

namespace fs = std::filesystem;
using e2e::ProcessResultC;
using player_test::DocumentPlanC;

// Returns the times the probe effect logged, in the order of the log, so a test can check order as
// well as values. A line counts when it begins with "eval "; std::stoi then reads the number right
// after that word and stops at the first character that is not a digit, which leaves the rest of
// the line out.
std::vector<int> eval_times(const fs::path& log) {
  std::vector<int> times;
  for (const std::string& line : e2e::text_lines(e2e::read_text_file(log))) {
    if (line.rfind("eval ", 0) == 0) {
      times.push_back(std::stoi(line.substr(5)));
    }
  }
  return times;
}

// Takes the last word of an eval line, the drawing size such as "160x120". Searching for the last
// space keeps this independent of what stands between the time and the size.
std::vector<std::string> eval_sizes(const fs::path& log) {
  std::vector<std::string> sizes;
  for (const std::string& line : e2e::text_lines(e2e::read_text_file(log))) {
    if (line.rfind("eval ", 0) == 0) {
      sizes.push_back(line.substr(line.rfind(' ') + 1));
    }
  }
  return sizes;
}

// Width and height from a PNG file's header; 0, 0 when it is not one.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& path) {
  const std::string bytes = e2e::read_text_file(path);
  // The size check comes first because the reads below go up to byte 23: 8 bytes of signature, 4
  // of chunk length, 4 of "IHDR", then 4 each for width and height. The signature's first byte
  // lies outside ASCII, so the comparison starts at byte 1 with the letters.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  auto big_endian = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // The cast to unsigned char matters: where char is signed, a byte of 0x80 or more would be
      // sign-extended and the OR would fill the upper bits with ones. Bytes 00 00 00 40 give 64.
      value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
  };
  return {big_endian(16), big_endian(20)};
}

// Directory iteration has no fixed order, so the names are sorted before tests compare them with a
// written-out list. A folder that does not exist makes the iterator throw, which fails the test.
std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Fixture whose folder, executable and modules are set up once for a whole suite, as copying them
// per test would be wasteful. Tests of a suite therefore share root_ and the probe log, and must
// use document and output names that do not clash. KorvVideo inherits the static set-up, so
// googletest runs it again for that suite, with a new folder in root_ after the first one was
// removed.
class KorvPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The random number keeps two test processes running at the same time out of each other's
    // folder.
    root_ = fs::temp_directory_path() / ("korv_play_e2e_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "plugins");
    fs::copy_file(KORV_EXECUTABLE, root_ / "korv");
    fs::copy_file(FMOD_MODULE, root_ / "fmod.so");
    fs::copy_file(PLAYER_PROBE_MODULE, root_ / "plugins" / "player_probe.so");
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  // Writes a document with one probe effect and a 160x120 layout, length in ticks (2048 a second),
  // and returns its full path for the command line. The stream is closed when the function
  // returns, so the file is complete before korv is started. Using a name again overwrites the
  // earlier document.
  static std::string document(const std::string& name, std::int32_t length) {
    DocumentPlanC plan;
    plan.length = length;
    plan.layout_width = 160;
    plan.layout_height = 120;
    plan.effects = {{player_probe::kProbeEffectId, "probe", 0, 0x7fffff00}};
    const std::vector<std::uint8_t> bytes = player_test::write_player_document(plan);
    const fs::path path = root_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Runs the copied korv with root_ as its working folder and the probe logging to log(). Entries
  // of extra are applied last and so win over the defaults. The log describes the latest run
  // alone: read eval_times(log()) before calling korv again.
  ProcessResultC korv(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& extra = {}) {
    auto env = e2e::headless_env();
    env["KORV_PROBE_LOG"] = log().string();
    for (const auto& [name, value] : extra) {
      env[name] = value;
    }
    // The log is dropped before the run so that lines of an earlier one cannot pass for this
    // one's. Removing a file that does not exist is no error, which covers the first run.
    fs::remove(log());
    return e2e::run_process(root_, (root_ / "korv").string(), arguments, env);
  }

  static fs::path log() { return root_ / "probe.log"; }

  static fs::path root_;
};

fs::path KorvPlayback::root_;

// The same modules everywhere: a module of another API version and a cut one beside
// korv are refused by play, dump and build alike, each with its one line and no
// signal; the classes of the named modules are listed under their module's name.
TEST_F(KorvPlayback, EveryCommandRefusesTheSameModules) {
  // This test has a folder of its own because the refused modules lie beside korv; in root_ they
  // would add error lines to the other tests' runs, and some of those count the lines.
  const fs::path folder = root_ / "same_modules";
  fs::create_directories(folder / "plugins");
  fs::copy_file(KORV_EXECUTABLE, folder / "korv");
  fs::copy_file(FMOD_MODULE, folder / "fmod.so");
  fs::copy_file(PLAYER_PROBE_MODULE, folder / "plugins" / "player_probe.so");
  fs::copy_file(OLD_API_MODULE, folder / "img.so");
  {
    // Half of a working module stands for a damaged one. The whole module is copied below as
    // wzr.so, so a refusal of png2.so can be put down to the cut and not to the module's contents.
    std::string cut = e2e::read_text_file(WZR_MODULE);
    cut.resize(cut.size() / 2);
    std::ofstream(folder / "png2.so", std::ios::binary) << cut;
  }
  fs::copy_file(WZR_MODULE, folder / "wzr.so");
  DocumentPlanC plan;
  plan.length = 200;
  // One effect for each of the two modules that must load: the probe from the plugins folder and
  // "scene" from wzr.so beside korv. The JSON dump below has to name both modules.
  plan.effects = {{player_probe::kProbeEffectId, "probe", 0, 0x7fffff00},
                  {ClassIdentifierC(0x0B492400, 0x52474F00), "scene", 0, 0x7fffff00}};
  {
    const std::vector<std::uint8_t> bytes = player_test::write_player_document(plan);
    std::ofstream(folder / "doc.dmo", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"play", "doc.dmo"}, std::vector<std::string>{"dump", "doc.dmo"},
        std::vector<std::string>{"dump", "doc.dmo", "--json"}}) {
    const ProcessResultC result =
        e2e::run_process(folder, (folder / "korv").string(), command, e2e::headless_env());
    // Exit codes 0, 1 and 2 are all accepted here, since the subject is how modules are refused
    // and not what becomes of the document. A negative code is what the check rules out.
    ASSERT_GE(result.exit_code, 0) << command[0] << ": " << result.err;
    for (const char* refused : {"img.so failed to be loaded.", "png2.so failed to be loaded."}) {
      EXPECT_NE(result.err.find(refused), std::string::npos) << command[0] << ": " << result.err;
    }
    EXPECT_EQ(result.err.find("wzr.so failed"), std::string::npos) << result.err;
    // Three words pick out the --json run, the one whose output can be parsed. A class without a
    // module gives an empty string through value(), and a class that is not listed gives one
    // through the map's operator[], so both cases fail the comparisons below instead of throwing.
    if (command.size() == 3) {
      const nlohmann::json dump = nlohmann::json::parse(result.out);
      std::map<std::string, std::string> modules;
      for (const nlohmann::json& entry : dump["classes"]) {
        modules[entry["class_name"]] = entry.value("module", "");
      }
      EXPECT_EQ(modules["scene"], "wzr.so") << result.out;
      EXPECT_EQ(modules["probe"], "player_probe.so") << result.out;
    }
  }
}

// 410 ticks are about 0.2 s of play. The clock runs in real time, so the number of frames and
// their exact times vary from run to run; the test checks their order and their bounds.
TEST_F(KorvPlayback, PlayRunsTheDocumentToItsEnd) {
  const ProcessResultC result = korv({"play", document("play.dmo", 410)});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.rfind("played ", 0), 0u) << result.out;
  const std::vector<int> times = eval_times(log());
  ASSERT_FALSE(times.empty());
  // is_sorted lets equal neighbours pass, so two frames that fall on the same tick are fine, while
  // a clock that steps back is not.
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_LT(times.back(), 410);
  EXPECT_EQ(eval_sizes(log()).front(), "160x120");
}

// --msaa reaches the device of render and play; without it nothing multisamples. (korv
// view needs the scene module, which this folder lacks; it sets the player's samples as
// play does.)
TEST_F(KorvPlayback, EveryDrawingCommandTakesItsSamplesPerPixel) {
  const std::string doc = document("samples.dmo", 300);
  const std::string frames = (root_ / "samples_frames").string();
  const std::vector<std::vector<std::string>> runs = {
      {"render", doc, "--out", frames, "--frames", "0"},
      {"play", doc},
  };
  // Each command runs twice with KORV_DEBUG set. The first run shows that the debug output does
  // report the samples, which gives the missing line of the second run its meaning: no
  // multisampling, rather than no debug output.
  for (const std::vector<std::string>& words : runs) {
    SCOPED_TRACE(words[0]);
    std::vector<std::string> smooth = words;
    smooth.insert(smooth.end(), {"--msaa", "4"});
    const ProcessResultC drawn = korv(smooth, {{"KORV_DEBUG", "1"}});
    ASSERT_EQ(drawn.exit_code, 0) << drawn.err;
    EXPECT_NE(drawn.err.find("drawing with 4 samples per pixel"), std::string::npos) << drawn.err;
    const ProcessResultC plain = korv(words, {{"KORV_DEBUG", "1"}});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.err.find("samples per pixel"), std::string::npos) << plain.err;
  }
}

TEST_F(KorvPlayback, PlayTakesAWindowSizeAndAStartTime) {
  // Starting at 1024 of 1434 ticks leaves 410 to play, so the run stays short. The window has
  // another shape than the 160x120 layout, so its size cannot be mistaken for the default.
  const ProcessResultC result =
      korv({"play", document("play_options.dmo", 1434), "--window", "200x100", "--from", "1024"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<int> times = eval_times(log());
  ASSERT_FALSE(times.empty());
  // At least 1024, not exactly: the clock may have moved on before the first frame is drawn.
  EXPECT_GE(times.front(), 1024);
  EXPECT_EQ(eval_sizes(log()).front(), "200x100");
}

TEST_F(KorvPlayback, PlayTakesItsClockFromTheMusic) {
  const fs::path music = fs::path(KORV_SOURCE_DIR) / "tests/fixtures/sound/chirp_1500ms.mp3";
  const fs::path trace = root_ / "sound_trace.txt";
  fs::remove(trace);
  auto env = e2e::headless_env();
  env["KORV_PROBE_LOG"] = log().string();
  env["KORV_SOUND_TRACE"] = trace.string();
  // This run does not go through korv(), so the old log has to be removed here; otherwise the last
  // check could pass on the lines of an earlier test.
  fs::remove(log());
  const ProcessResultC result = e2e::run_process(
      root_, (root_ / "korv").string(),
      {"play", document("music.dmo", 300), "--music", music.string()}, env);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string calls = e2e::read_text_file(trace);
  // The traced call must carry the music file's full length as its last argument. The length is
  // read from the disk, so the check follows the fixture if that is replaced.
  EXPECT_NE(calls.find(", 32811, " + std::to_string(fs::file_size(music)) + ") = "),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("Called: FSOUND_Stream_Play(-1, "), std::string::npos);
  EXPECT_FALSE(eval_times(log()).empty());
}

// Two kinds of failure are told apart: exit code 2 for a command line that makes no sense (no
// document, a size that does not parse, a window size together with full screen) and 1 for a file
// that cannot be opened. The documents with bad options do exist, so the option is what is
// refused.
TEST_F(KorvPlayback, PlayRefusesWhatItCannotUse) {
  EXPECT_EQ(korv({"play"}).exit_code, 2);
  EXPECT_EQ(korv({"play", document("refused.dmo", 10), "--window", "wide"}).exit_code, 2);
  EXPECT_EQ(korv({"play", document("refused.dmo", 10), "--window", "20x20", "--fullscreen"}).exit_code, 2);
  const ProcessResultC missing = korv({"play", (root_ / "nothing.dmo").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("nothing.dmo failed: no such file or directory"), std::string::npos)
      << missing.err;
  EXPECT_EQ(e2e::text_lines(missing.err).size(), 1u) << missing.err;
}

TEST_F(KorvPlayback, RenderDrawsEveryStepOnceAtItsOwnTime) {
  const fs::path out = root_ / "frames";
  // One second at 10 frames per second: frame k at trunc(k x 2048 / 10).
  const ProcessResultC result =
      korv({"render", document("render.dmo", 2048), "--out", out.string(), "--fps", "10",
            "--size", "64x48"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The times can be compared exactly because they follow from the frame number, not from a clock.
  // Frame 3 is 6144 / 10 = 614.4, cut to 614; adding 204 again and again would have drifted to
  // 612. Frame 10 would fall on tick 2048, the scene's end, which is not drawn, so there are ten
  // frames.
  EXPECT_EQ(eval_times(log()),
            (std::vector<int>{0, 204, 409, 614, 819, 1024, 1228, 1433, 1638, 1843}));
  std::vector<std::string> expected;
  for (int k = 0; k < 10; ++k) {
    char name[32];
    // Six digits with leading zeros make the sorted order of the names the order of the frames,
    // which is why the list built here can be compared with files_in directly.
    std::snprintf(name, sizeof name, "frame_%06d.png", k);
    expected.push_back(name);
  }
  EXPECT_EQ(files_in(out), expected);
  EXPECT_EQ(png_size(out / "frame_000000.png"), (std::pair<std::uint32_t, std::uint32_t>{64, 48}));
  EXPECT_EQ(png_size(out / "frame_000009.png"), (std::pair<std::uint32_t, std::uint32_t>{64, 48}));
}

TEST_F(KorvPlayback, RenderRangesAndChosenFrames) {
  const std::string doc = document("render_range.dmo", 2048);
  const fs::path range = root_ / "range";
  ProcessResultC result = korv({"render", doc, "--out", range.string(), "--fps", "4", "--from",
                                "100", "--to", "1124"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // At 4 frames per second a step is 512 ticks, counted from --from: 100, 612, and then 1124,
  // which equals --to and is left out. The files are numbered from 0 at the start of the range,
  // not from the scene's start.
  EXPECT_EQ(eval_times(log()), (std::vector<int>{100, 612}));
  EXPECT_EQ(files_in(range), (std::vector<std::string>{"frame_000000.png", "frame_000001.png"}));
  EXPECT_EQ(png_size(range / "frame_000001.png"), (std::pair<std::uint32_t, std::uint32_t>{160, 120}))
      << "the layout size by default";

  const fs::path chosen = root_ / "chosen";
  result = korv({"render", doc, "--out", chosen.string(), "--frames", "30,3,30"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The list "30,3,30" is drawn in ascending order and without its duplicate. At the default 60
  // frames per second, frame 3 is 3 x 2048 / 60 = 102.4, cut to 102, and frame 30 is 1024. Chosen
  // frames keep their own numbers in the file names.
  EXPECT_EQ(eval_times(log()), (std::vector<int>{102, 1024}));
  EXPECT_EQ(files_in(chosen), (std::vector<std::string>{"frame_000003.png", "frame_000030.png"}));
}

TEST_F(KorvPlayback, TimesAreTicksSecondsOrBeats) {
  // 120 beats per minute, subdivision 4: a beat is 1024 ticks, a second 2048.
  const std::string doc = document("render_times.dmo", 4096);
  const fs::path out = root_ / "times";
  ProcessResultC result = korv({"render", doc, "--out", out.string(), "--fps", "4", "--from",
                                "0.5b", "--to", "0.75s"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Half a beat is tick 512 and 0.75 s is tick 1536. With steps of 512 the frames are 512 and
  // 1024; the next would be 1536, the end of the range, which is excluded.
  EXPECT_EQ(eval_times(log()), (std::vector<int>{512, 1024}));

  result = korv({"play", doc, "--from", "1.5s"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<int> times = eval_times(log());
  ASSERT_FALSE(times.empty());
  EXPECT_GE(times.front(), 3072);
  EXPECT_LT(times.back(), 4096);
}

TEST_F(KorvPlayback, RenderRefusesARangeWithoutFramesInOneLine) {
  const std::string doc = document("render_empty.dmo", 2048);
  const fs::path out = root_ / "empty_range";
  struct Case {
    std::vector<std::string> options;
    int exit_code;
    std::string line;
  };
  // Exit code 1 goes with options that parse but leave nothing to draw, 2 with a time that does
  // not parse. In the fifth case frame 4 at 10 fps is tick 819 and fits before 1000, while frame 5
  // is tick 1024 and does not, so the message has to name frame 5. In the fourth, frame 59 is tick
  // 2013 and still fits.
  const Case cases[] = {
      {{"--from", "1b", "--to", "0.5b"}, 1,
       "korv render: --from (tick 1024) is not before --to (tick 512): there is no frame to draw"},
      {{"--from", "700", "--to", "700"}, 1,
       "korv render: --from (tick 700) is not before --to (tick 700): there is no frame to draw"},
      {{"--from", "1s"}, 1,
       "korv render: --from (tick 2048) is not before the scene's end (tick 2048): there is no "
       "frame to draw"},
      // At 60 frames per second frame 60 shows tick 2048, the end.
      {{"--frames", "0,59,60"}, 1,
       "korv render: --frames: frame 60 at 60 fps lies past the scene's end (tick 2048)"},
      {{"--to", "1000", "--fps", "10", "--frames", "4,5"}, 1,
       "korv render: --frames: frame 5 at 10 fps lies past --to (tick 1000)"},
      {{"--from", "1x"}, 2,
       "korv render: --from takes ticks, seconds (\"12.5s\"), beats (\"32b\") or a label's "
       "name, not '1x'; the document has no labels (korv render --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> arguments = {"render", doc, "--out", out.string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResultC result = korv(arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    // Comparing the whole list of lines checks the wording and also that nothing else was printed.
    EXPECT_EQ(e2e::text_lines(result.err), std::vector<std::string>{c.line});
    EXPECT_EQ(result.out, "");
    // The cases share one output folder name, so a case that created the folder would make the
    // later ones fail too; look at the first failure.
    EXPECT_FALSE(fs::exists(out)) << "nothing is made for a run that draws nothing";
    EXPECT_TRUE(eval_times(log()).empty());
  }
}

TEST_F(KorvPlayback, RenderRefusesWhatItCannotDo) {
  const std::string doc = document("render_refused.dmo", 100);
  EXPECT_EQ(korv({"render", doc}).exit_code, 2) << "--out is needed";
  EXPECT_EQ(korv({"render", doc, "--out", (root_ / "x").string(), "--fps", "0"}).exit_code, 2);
  EXPECT_EQ(korv({"render", doc, "--out", (root_ / "x").string(), "--frames", "1,,2"}).exit_code, 2);
  EXPECT_EQ(korv({"render", doc, "--out", (root_ / "x").string(), "--size", "0x10"}).exit_code, 2);
  const std::string x = (root_ / "x").string();
  EXPECT_EQ(korv({"render", doc, "--video", "a.mp4", "--frames", "1,2"}).exit_code, 2)
      << "a video has every frame";
  // The x264 quality scale for 8-bit video ends at 51, so 52 is the first value past it.
  EXPECT_EQ(korv({"render", doc, "--video", "a.mp4", "--crf", "52"}).exit_code, 2);
  EXPECT_EQ(korv({"render", doc, "--out", x, "--music", "a.mp3"}).exit_code, 2)
      << "--music goes with --video";
  EXPECT_EQ(korv({"render", doc, "--out", x, "--crf", "20"}).exit_code, 2);
  // Samples per pixel come in the counts drivers offer.
  for (const char* samples : {"3", "32", "-4", "four", ""}) {
    SCOPED_TRACE(samples);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"render", doc, "--out", x}, {"play", doc}, {"view", "a.wzr"}}) {
      std::vector<std::string> arguments = words;
      arguments.insert(arguments.end(), {"--msaa", samples});
      const ProcessResultC refused = korv(arguments);
      EXPECT_EQ(refused.exit_code, 2) << words[0];
      // The message must name the option, as code 2 alone could come from another complaint. The
      // file a.wzr is never written by this test, so the view command has to judge --msaa before
      // it misses the file.
      EXPECT_NE(refused.err.find("--msaa"), std::string::npos) << refused.err;
    }
  }
}

// The full path of a program in PATH, or empty.
std::string program_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    // The first folder with an executable of that name wins, as in a shell. Empty entries of PATH
    // are skipped, so the current folder is not searched, and an unset PATH finds nothing.
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return {};
}

// Adds ffprobe to the playback fixture and skips a test when either program is missing, since
// GTEST_SKIP in SetUp keeps the test body from running. The path of ffmpeg is not kept, because
// korv looks for it by itself.
class KorvVideo : public KorvPlayback {
 protected:
  void SetUp() override {
    ffprobe_ = program_in_path("ffprobe");
    if (program_in_path("ffmpeg").empty() || ffprobe_.empty()) {
      GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    }
  }

  // ffprobe's view of a video's streams, counting the video's frames by decoding them.
  nlohmann::json probe(const fs::path& video) {
    const ProcessResultC result = e2e::run_process(
        root_, ffprobe_,
        {"-v", "error", "-count_frames", "-show_entries",
         "stream=codec_type,codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames,duration",
         "-of", "json", video.string()},
        {});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // With exceptions switched off, output that is not JSON gives a discarded value. stream_of
    // finds no object in it and returns null, so the caller's ASSERT_NE reports the failure
    // instead of an exception.
    return nlohmann::json::parse(result.out, nullptr, false);
  }

  // Returns the first stream of the given type, or null when there is none. The pointer leads into
  // probed, so the caller must keep that value in a variable for as long as the stream is used; a
  // temporary would leave it dangling.
  static const nlohmann::json* stream_of(const nlohmann::json& probed, const std::string& type) {
    if (!probed.is_object() || !probed.contains("streams")) {
      return nullptr;
    }
    for (const nlohmann::json& stream : probed["streams"]) {
      if (stream.value("codec_type", "") == type) {
        return &stream;
      }
    }
    return nullptr;
  }

  static fs::path chirp() {
    return fs::path(KORV_SOURCE_DIR) / "tests/fixtures/sound/chirp_1500ms.mp3";
  }

  std::string ffprobe_;
};

TEST_F(KorvVideo, EncodesEveryFrameWithTheMusicCutToTheRange) {
  // The documents run at 2048 ticks a second; the chirp lasts 1.5 s.
  struct CaseC {
    const char* name;
    std::vector<std::string> options;
    bool music_beside;  // no --music: the document names its music, which lies beside it
    int frames;
    int evaluated;  // frames the probe effect sees: those at scene time 0 or later
    int width, height;
    const char* rate;
    double sound_seconds;  // 0: no sound
  };
  // Frames are (to - from) / 2048 x fps: from_half_second has 4096 ticks, 2 s, so 20 frames, and
  // the chirp has 1.5 - 0.5 = 1.0 s left. In before_the_music the ten frames start at -1024 in
  // steps of 204.8 ticks; frame 5 lands on 0, so the probe sees frames 5 to 9. The odd size grows
  // to an even one because yuv420p keeps one colour sample for each 2x2 block of pixels.
  const std::vector<CaseC> cases = {
      // Two seconds from 0.5 s: the music runs out after one second of it.
      {"from_half_second", {"--fps", "10", "--size", "64x48", "--from", "1024", "--to", "5120"},
       false, 20, 20, 64, 48, "10/1", 1.0},
      // The first second: the music is cut where the frames end.
      {"first_second", {"--fps", "25", "--size", "80x60", "--to", "2048", "--crf", "30"}, false,
       25, 25, 80, 60, "25/1", 1.0},
      // The music beside the document; an odd size gains a line and a column.
      {"music_beside", {"--fps", "12", "--size", "63x47", "--from", "1536", "--to", "2560"}, true,
       6, 6, 64, 48, "12/1", 0.5},
      // Half a second before the music starts: silence, then its first half second.
      {"before_the_music", {"--fps", "10", "--size", "64x48", "--from", "-1024", "--to", "1024"},
       false, 10, 5, 64, 48, "10/1", 1.0},
      // No music at all: a video without sound, the layout size.
      {"silent", {"--fps", "8", "--to", "2048"}, false, 8, 8, 160, 120, "8/1", 0.0},
  };
  for (const CaseC& test : cases) {
    SCOPED_TRACE(test.name);
    const fs::path folder = root_ / test.name;
    fs::create_directories(folder);
    DocumentPlanC plan;
    // Four seconds, longer than any range above, so the frames end at --to and not at the scene's
    // end.
    plan.length = 8192;
    plan.layout_width = 160;
    plan.layout_height = 120;
    plan.effects = {{player_probe::kProbeEffectId, "probe", 0, 0x7fffff00}};
    if (test.music_beside) {
      // A Windows path whose folders do not exist here: to find the music, korv has to take the
      // last part of the name and look beside the document.
      plan.music_file_name = "C:\\demo\\sound\\theme.mp3";
      fs::copy_file(chirp(), folder / "theme.mp3");
    }
    const std::vector<std::uint8_t> bytes = player_test::write_player_document(plan);
    const fs::path doc = folder / "video.dmo";
    std::ofstream(doc, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const fs::path video = folder / "out.mp4";
    std::vector<std::string> arguments = {"render", doc.string(), "--video", video.string()};
    arguments.insert(arguments.end(), test.options.begin(), test.options.end());
    if (test.sound_seconds > 0.0 && !test.music_beside) {
      arguments.insert(arguments.end(), {"--music", chirp().string()});
    }
    const ProcessResultC result = korv(arguments);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(eval_times(log()).size(), static_cast<std::size_t>(test.evaluated))
        << "each frame drawn once";
    const std::string last_progress =
        "frame " + std::to_string(test.frames) + "/" + std::to_string(test.frames);
    EXPECT_NE(result.err.find(last_progress), std::string::npos) << result.err;

    const nlohmann::json probed = probe(video);
    const nlohmann::json* picture = stream_of(probed, "video");
    ASSERT_NE(picture, nullptr) << probed.dump();
    EXPECT_EQ(picture->value("codec_name", ""), "h264");
    EXPECT_EQ(picture->value("pix_fmt", ""), "yuv420p");
    // ffprobe writes counts such as nb_read_frames, rates and durations as JSON strings, but width
    // and height as numbers. The default given to value() must be of the matching type, as
    // nlohmann throws when the stored value cannot be converted to it.
    EXPECT_EQ(picture->value("nb_read_frames", ""), std::to_string(test.frames));
    EXPECT_EQ(picture->value("width", 0), test.width);
    EXPECT_EQ(picture->value("height", 0), test.height);
    EXPECT_EQ(picture->value("r_frame_rate", ""), test.rate);
    const nlohmann::json* sound = stream_of(probed, "audio");
    if (test.sound_seconds == 0.0) {
      EXPECT_EQ(sound, nullptr) << probed.dump();
      continue;
    }
    ASSERT_NE(sound, nullptr) << probed.dump();
    EXPECT_EQ(sound->value("codec_name", ""), "aac");
    // AAC is stored in blocks of 1024 samples, about 21 ms at 48 kHz, so the sound cannot end
    // exactly at the cut. The tolerance leaves room for about two blocks.
    EXPECT_NEAR(std::stod(sound->value("duration", "0")), test.sound_seconds, 0.05);
  }
}

TEST_F(KorvVideo, FailsWithOneLineWhenFfmpegIsMissingOrFails) {
  const std::string doc = document("video_fail.dmo", 4096);
  // No ffmpeg in PATH.
  fs::create_directories(root_ / "empty_path");
  auto env = e2e::headless_env();
  // korv itself is started by its full path, so replacing PATH with an empty folder takes away
  // ffmpeg without keeping korv from starting.
  env["PATH"] = (root_ / "empty_path").string();
  const ProcessResultC missing = e2e::run_process(
      root_, (root_ / "korv").string(), {"render", doc, "--video", "missing.mp4"}, env);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(e2e::text_lines(missing.err).size(), 1u) << missing.err;
  EXPECT_NE(missing.err.find("ffmpeg"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(root_ / "missing.mp4"));

  // A video that cannot be written is refused, with the cause, before ffmpeg starts.
  const ProcessResultC unwritable =
      korv({"render", doc, "--video", (root_ / "no_folder" / "out.mp4").string()});
  EXPECT_EQ(unwritable.exit_code, 1) << unwritable.err;
  EXPECT_NE(unwritable.err.find("no_folder/out.mp4: no such file or directory"), std::string::npos)
      << unwritable.err;

  // ffmpeg knows no format by that name: it stops taking frames (more than a pipe holds)
  // and korv reports it rather than dying of the broken pipe.
  const ProcessResultC failed =
      korv({"render", doc, "--video", (root_ / "out.nosuchformat").string()});
  EXPECT_EQ(failed.exit_code, 1) << "not a signal: " << failed.err;
  const std::vector<std::string> lines = e2e::text_lines(failed.err);
  ASSERT_FALSE(lines.empty());
  // The last line is the one checked, because ffmpeg's own messages may come before korv's.
  EXPECT_EQ(lines.back().rfind("korv render: ffmpeg", 0), 0u) << failed.err;

  // A sound file ffmpeg cannot read: the earlier video stays as it was.
  const fs::path not_sound = root_ / "not_sound.mp3";
  std::ofstream(not_sound) << "not a sound\n";
  std::ofstream(root_ / "bad.mp4") << "an earlier video";
  const ProcessResultC bad_music =
      korv({"render", doc, "--video", (root_ / "bad.mp4").string(), "--music", not_sound.string()});
  EXPECT_EQ(bad_music.exit_code, 1) << bad_music.err;
  EXPECT_NE(bad_music.err.find("korv render: ffmpeg"), std::string::npos) << bad_music.err;
  // The old contents survive if the new video is written under another name and takes the place of
  // the old one after ffmpeg has succeeded. The loop below checks that such a file, named with a
  // leading dot, is gone after the failure.
  EXPECT_EQ(e2e::read_text_file(root_ / "bad.mp4"), "an earlier video");
  for (const auto& entry : fs::directory_iterator(root_)) {
    EXPECT_EQ(entry.path().filename().string().rfind(".bad.mp4", 0), std::string::npos)
        << "a temporary video was left: " << entry.path();
  }
  const ProcessResultC no_music = korv(
      {"render", doc, "--video", (root_ / "bad.mp4").string(), "--music", (root_ / "none.mp3").string()});
  EXPECT_EQ(no_music.exit_code, 1);
  EXPECT_NE(no_music.err.find("cannot read the music file"), std::string::npos) << no_music.err;
}

// Frames reach the video upright and in their colours: the layout's marks, red at the
// top left, green at the top right, blue at the bottom left, yellow at the bottom right,
// read back from the first frame of the video.
TEST_F(KorvVideo, FramesKeepTheirOrientationAndColours) {
  DocumentPlanC plan;
  plan.length = 2048;
  plan.layout_width = 160;
  plan.layout_height = 120;
  plan.effects = {{player_probe::kLayoutMarksEffectId, "marks", 0, 0x7fffff00}};
  const std::vector<std::uint8_t> bytes = player_test::write_player_document(plan);
  const fs::path doc = root_ / "marks.dmo";
  std::ofstream(doc, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const fs::path video = root_ / "marks.mp4";
  // A crf of 0 is lossless in 8-bit x264, so what remains between the marks and the decoded pixels
  // is the conversion between RGB and YUV.
  const ProcessResultC result =
      korv({"render", doc.string(), "--video", video.string(), "--fps", "4", "--crf", "0"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const ProcessResultC decoded = e2e::run_process(
      root_, program_in_path("ffmpeg"),
      {"-v", "error", "-i", video.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
       "rgb24", "pipe:1"},
      {});
  ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
  // The decoded frame is packed rgb24, three bytes a pixel with no padding between rows: 57600
  // bytes. This has to be an ASSERT, as the indexing below relies on it.
  ASSERT_EQ(decoded.out.size(), 160u * 120u * 3u);
  struct MarkC {
    const char* name;
    int x, y;  // from the top left
    int r, g, b;
  };
  // Four different corners tell the possible mistakes apart. In a picture that is upside down the
  // top right reads yellow; with red and blue swapped it stays green, but the top left turns blue.
  // The grey in the middle shows a shift in brightness.
  const MarkC marks[] = {
      {"top left", 4, 4, 255, 0, 0},       {"top right", 155, 4, 0, 255, 0},
      {"bottom left", 4, 115, 0, 0, 255},  {"bottom right", 155, 115, 255, 255, 0},
      {"middle", 80, 60, 128, 128, 128},
  };
  for (const MarkC& mark : marks) {
    SCOPED_TRACE(mark.name);
    // The bottom right mark at (155, 115) starts at byte (115 x 160 + 155) x 3 = 55665. The string
    // holds plain char, so the casts below are needed to read 255 and not -1.
    const std::size_t at = (static_cast<std::size_t>(mark.y) * 160 + mark.x) * 3;
    // yuv420p rounds a colour by a few steps.
    EXPECT_NEAR(static_cast<unsigned char>(decoded.out[at]), mark.r, 12);
    EXPECT_NEAR(static_cast<unsigned char>(decoded.out[at + 1]), mark.g, 12);
    EXPECT_NEAR(static_cast<unsigned char>(decoded.out[at + 2]), mark.b, 12);
  }
}

// --compo: what a demo party asks for, from the document and its music alone. The
// picture stands still, so only a constant rate keeps the bits flowing.
TEST_F(KorvVideo, CompoVideoHoldsItsRateAndItsSound) {
  const fs::path folder = root_ / "compo";
  fs::create_directories(folder);
  DocumentPlanC plan;
  plan.length = 2048;  // one second
  plan.music_file_name = "theme.mp3";
  plan.effects = {{player_probe::kLayoutMarksEffectId, "marks", 0, 0x7fffff00}};
  fs::copy_file(chirp(), folder / "theme.mp3");
  const std::vector<std::uint8_t> bytes = player_test::write_player_document(plan);
  const fs::path doc = folder / "compo.dmo";
  std::ofstream(doc, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const fs::path video = folder / "compo.mp4";
  // No size, frame rate or music is given: the 1920x1080, 60 frames per second and sound checked
  // below must come from --compo and from the music named in the document.
  const ProcessResultC result = korv({"render", doc.string(), "--compo", "--video", video.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;

  // Not probe(), which decodes the video to count its frames: here nb_frames is read from the
  // container, and the profile and bit rates are asked for as well.
  const ProcessResultC probed_run = e2e::run_process(
      root_, ffprobe_,
      {"-v", "error", "-show_entries",
       "stream=codec_type,codec_name,profile,pix_fmt,width,height,r_frame_rate,bit_rate,"
       "sample_rate,nb_frames:format=duration",
       "-of", "json", video.string()},
      {});
  ASSERT_EQ(probed_run.exit_code, 0) << probed_run.err;
  const nlohmann::json probed = nlohmann::json::parse(probed_run.out, nullptr, false);
  const nlohmann::json* picture = stream_of(probed, "video");
  ASSERT_NE(picture, nullptr) << probed.dump();
  EXPECT_EQ(picture->value("codec_name", ""), "h264");
  EXPECT_EQ(picture->value("profile", ""), "High");
  EXPECT_EQ(picture->value("pix_fmt", ""), "yuv420p");
  EXPECT_EQ(picture->value("width", 0), 1920);
  EXPECT_EQ(picture->value("height", 0), 1080);
  EXPECT_EQ(picture->value("r_frame_rate", ""), "60/1");
  EXPECT_EQ(picture->value("nb_frames", ""), "60");
  EXPECT_GE(std::stod(picture->value("bit_rate", "0")), 8e6) << probed.dump();
  const nlohmann::json* sound = stream_of(probed, "audio");
  ASSERT_NE(sound, nullptr) << probed.dump();
  EXPECT_EQ(sound->value("codec_name", ""), "aac");
  EXPECT_EQ(sound->value("sample_rate", ""), "48000");
  EXPECT_GE(std::stod(sound->value("bit_rate", "0")), 192e3) << probed.dump();

  // The rate is held everywhere, not only on average: every half second of packets.
  const ProcessResultC packets = e2e::run_process(
      root_, ffprobe_,
      {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,size", "-of",
       "csv=p=0", video.string()},
      {});
  ASSERT_EQ(packets.exit_code, 0) << packets.err;
  std::map<int, double> bits_per_half_second;
  for (const std::string& line : e2e::text_lines(packets.out)) {
    const std::size_t comma = line.find(',');
    // Without a comma, the substr(comma + 1) below would wrap round to the start of the line and
    // count the time as a size.
    ASSERT_NE(comma, std::string::npos) << line;
    // Sorts a packet by the time it is shown: 0.483 s gives 0 and 0.5 s gives 1. The packets may
    // come in decoding order, so neighbouring lines need not belong to the same half.
    const int half = static_cast<int>(std::stod(line.substr(0, comma)) * 2.0);
    bits_per_half_second[half] += 8.0 * std::stod(line.substr(comma + 1));
  }
  // One second of video fills exactly the halves 0 and 1; a third entry would mean a frame shown
  // at 1.0 s or later.
  ASSERT_EQ(bits_per_half_second.size(), 2u);
  for (const auto& [half, bits] : bits_per_half_second) {
    // Doubling turns the bits of half a second into a rate per second, so each half needs at least
    // 4 million bits, or 500000 bytes.
    EXPECT_GE(bits * 2.0, 8e6) << "half second " << half;
  }

  // --compo fixes the kind of output and the picture size, so options that contradict it are
  // refused as usage errors with code 2 instead of being ignored.
  EXPECT_EQ(korv({"render", doc.string(), "--compo", "--out", "frames"}).exit_code, 2)
      << "--compo makes a video";
  EXPECT_EQ(korv({"render", doc.string(), "--compo", "--video", "a.mp4", "--size", "640x480"})
                .exit_code,
            2)
      << "--compo sets the size";
}

}  // namespace
