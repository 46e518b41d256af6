// demo as users and automation run it: copies of the built player in folders of their
// own beside fmod.so, wzr.so and stand-ins for the image modules (modules that describe
// no classes), with the player test effects in the plugins folder. Every run is
// headless (offscreen video, dummy audio, KORV_HEADLESS=1) and has a time limit.
#include <elf.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/player_probe_ids.h"
#include "tests/support/process_run.h"
#include "tests/e2e/screen_picture.h"
#include "tests/support/x_server.h"
#include "tests/support/player_document.h"

namespace {

namespace fs = std::filesystem;
using e2e::ProcessResultC;
using e2e::XServerC;
using player_test::DocumentPlanC;

constexpr const char* kModules[] = {"fmod.so", "wzr.so", "img.so", "jp2.so", "png2.so"};

fs::path built_module(const std::string& name) {
  if (name == "fmod.so") return FMOD_MODULE;
  if (name == "wzr.so") return WZR_MODULE;
  return STANDIN_MODULE;
}

// What the probe effects wrote.
struct ProbeLogC {
  std::vector<std::string> lines;
  std::vector<int> eval_times;
  std::set<std::string> sizes;  // viewport sizes seen, "320x240"
  bool escape = false;
};

ProbeLogC read_probe(const fs::path& path) {
  ProbeLogC log;
  log.lines = e2e::text_lines(e2e::read_text_file(path));
  for (const std::string& line : log.lines) {
    if (line.rfind("eval ", 0) == 0) {
      std::istringstream in(line.substr(5));
      int time = 0;
      std::string size;
      in >> time >> size;
      log.eval_times.push_back(time);
      log.sizes.insert(size);
    } else if (line == "escape") {
      log.escape = true;
    }
  }
  return log;
}

std::vector<std::uint8_t> read_file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// File offset of a module's section, found through its section headers.
std::size_t section_offset(const std::vector<std::uint8_t>& module, const char* name) {
  Elf64_Ehdr header;
  std::memcpy(&header, module.data(), sizeof header);
  const auto section = [&](std::size_t i) {
    Elf64_Shdr found;
    std::memcpy(&found, module.data() + header.e_shoff + i * sizeof found, sizeof found);
    return found;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const char* text = reinterpret_cast<const char*>(module.data() + names.sh_offset + section(i).sh_name);
    if (std::strcmp(text, name) == 0) {
      return section(i).sh_offset;
    }
  }
  ADD_FAILURE() << "no section " << name;
  return 0;
}

// The fatal message is the last thing a run says.
std::string last_line(const std::string& text) {
  const std::vector<std::string> lines = e2e::text_lines(text);
  return lines.empty() ? std::string() : lines.back();
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class Demo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("korv_demo_e2e_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  // A folder with demo, the modules (but those left out) and the probe effects.
  fs::path make_folder(const std::string& name, std::vector<std::string> left_out = {}) {
    const fs::path folder = root_ / name;
    fs::create_directories(folder / "plugins");
    fs::copy_file(DEMO_EXECUTABLE, folder / "demo", fs::copy_options::overwrite_existing);
    for (const char* module : kModules) {
      if (std::find(left_out.begin(), left_out.end(), module) == left_out.end()) {
        fs::copy_file(built_module(module), folder / module, fs::copy_options::overwrite_existing);
      }
    }
    fs::copy_file(PLAYER_PROBE_MODULE, folder / "plugins" / "player_probe.so",
                  fs::copy_options::overwrite_existing);
    return folder;
  }

  static void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static void write_document(const fs::path& folder, const DocumentPlanC& plan) {
    const std::vector<std::uint8_t> bytes = player_test::write_player_document(plan);
    ASSERT_FALSE(bytes.empty());
    write_bytes(folder / "demo.dmo", bytes);
  }

  static void copy_music(const fs::path& folder) {
    fs::copy_file(fs::path(KORV_SOURCE_DIR) / "tests/fixtures/sound/chirp_1500ms.mp3",
                  folder / "music.mp3", fs::copy_options::overwrite_existing);
  }

  static DocumentPlanC probe_document(std::int32_t length) {
    DocumentPlanC plan;
    plan.length = length;
    plan.effects = {{player_probe::kProbeEffectId, "probe", 0, 0x7fffff00}};
    return plan;
  }

  ProcessResultC run(const fs::path& folder, std::vector<std::string> arguments,
                     std::map<std::string, std::optional<std::string>> extra = {}) {
    auto env = e2e::headless_env();
    env["KORV_PROBE_LOG"] = (folder / "probe.log").string();
    for (const auto& [name, value] : extra) {
      env[name] = value;
    }
    fs::remove(folder / "probe.log");
    return e2e::run_process(folder, (folder / "demo").string(), arguments, env);
  }

  static fs::path root_;
};

fs::path Demo::root_;

TEST_F(Demo, TwoArgumentsAreRefused) {
  const fs::path folder = make_folder("two_arguments");
  write_document(folder, probe_document(100));
  copy_music(folder);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/sa", "/sa"}, std::vector<std::string>{"a", "b"}}) {
    const ProcessResultC result = run(folder, arguments);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.err, "Fatal Error: Invalid command-line parameters.\n");
    EXPECT_FALSE(fs::exists(folder / "probe.log")) << "nothing was played";
  }
}

TEST_F(Demo, UnknownArgumentStartsTheNormalMode) {
  const fs::path folder = make_folder("unknown_argument");
  write_document(folder, probe_document(100));
  copy_music(folder);
  const ProcessResultC normal = run(folder, {});
  const ProcessResultC unknown = run(folder, {"/play"});
  EXPECT_EQ(unknown.exit_code, normal.exit_code);
  EXPECT_EQ(unknown.err, normal.err);
  // This copy carries no bundle: the normal mode looks for its modules there.
  EXPECT_EQ(normal.exit_code, 1);
  EXPECT_EQ(last_line(normal.err), "Fatal Error: fmod.so failed to be loaded.");
}

TEST_F(Demo, PlaysASmallDocumentToItsEndFromFiles) {
  const fs::path folder = make_folder("small_document");
  write_document(folder, probe_document(1024));  // half a second
  copy_music(folder);
  const fs::path trace = folder / "sound_trace.txt";
  // Capitals select the same mode.
  const ProcessResultC result = run(folder, {"/SA"}, {{"KORV_SOUND_TRACE", trace.string()}});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(count_of(result.err, "Error"), 0u) << result.err;
  const ProbeLogC probe = read_probe(folder / "probe.log");
  ASSERT_FALSE(probe.lines.empty());
  EXPECT_EQ(probe.lines.front(), "init 1");
  ASSERT_FALSE(probe.eval_times.empty());
  EXPECT_TRUE(std::is_sorted(probe.eval_times.begin(), probe.eval_times.end()));
  EXPECT_LT(probe.eval_times.back(), 1024);
  // The window has the document's layout size.
  EXPECT_EQ(probe.sizes, (std::set<std::string>{"320x240"}));

  // The music played from memory on the sound library's clock, and was closed at the end.
  const std::string calls = e2e::read_text_file(trace);
  const std::string music_size = std::to_string(fs::file_size(folder / "music.mp3"));
  EXPECT_NE(calls.find("Called: FSOUND_Init(44100, 32, 0) = 1\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find(", 32811, " + music_size + ") = "), std::string::npos) << calls;
  EXPECT_GE(count_of(calls, "Called: FSOUND_Stream_GetTime("), probe.eval_times.size());
  EXPECT_NE(calls.find("Called: FSOUND_Stream_Stop("), std::string::npos);
  EXPECT_EQ(calls.substr(calls.size() - 22), "Called: FSOUND_Close()");
}

TEST_F(Demo, SceneOfLengthZeroShowsNoFrame) {
  const fs::path folder = make_folder("length_zero");
  write_document(folder, probe_document(0));
  copy_music(folder);
  const ProcessResultC result = run(folder, {"/sa"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const ProbeLogC probe = read_probe(folder / "probe.log");
  EXPECT_EQ(probe.lines, (std::vector<std::string>{"init 1"}));
}

TEST_F(Demo, EscapeInTheDeviceWindowEndsPlayback) {
  const fs::path folder = make_folder("escape");
  DocumentPlanC plan = probe_document(2048 * 3600);  // an hour
  plan.effects.push_back({player_probe::kEscapeEffectId, "escape", 0, 0x7fffff00});
  write_document(folder, plan);
  copy_music(folder);
  const ProcessResultC result = run(folder, {"/sa"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const ProbeLogC probe = read_probe(folder / "probe.log");
  EXPECT_TRUE(probe.escape);
  EXPECT_FALSE(probe.eval_times.empty());
  // Within one frame: the frame during which Escape was pressed finishes (its probe
  // comes after the Escape effect), at most one more is drawn, and playback ends.
  const auto pressed = std::find(probe.lines.begin(), probe.lines.end(), "escape");
  ASSERT_NE(pressed, probe.lines.end());
  EXPECT_LE(std::count_if(pressed, probe.lines.end(),
                          [](const std::string& line) { return line.rfind("eval ", 0) == 0; }),
            2)
      << e2e::read_text_file(folder / "probe.log");
}

// Escape while a long load runs (thirty file records of 100 ms each) ends the run with
// 0 at the next step of the load: one record more is loaded at most, nothing plays.
TEST_F(Demo, EscapeWhileALongLoadRunsEndsAtTheNextLoadStep) {
  const fs::path folder = make_folder("escape_loading");
  DocumentPlanC plan = probe_document(2048 * 2);
  plan.importer_id = player_probe::kSlowImporterId;
  plan.importer_count = 30;
  write_document(folder, plan);
  copy_music(folder);
  const auto start = std::chrono::steady_clock::now();
  const ProcessResultC result = run(folder, {"/sa"}, {{"KORV_PROBE_ESCAPE", "1"}});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string log = e2e::read_text_file(folder / "probe.log");
  EXPECT_NE(log.find("escape\n"), std::string::npos) << log;
  EXPECT_LE(count_of(log, "load\n"), 2) << log;
  EXPECT_EQ(log.find("eval"), std::string::npos) << "playback started: " << log;
  // The whole load would take three seconds.
  EXPECT_LT(took, std::chrono::milliseconds(2500));
}

TEST_F(Demo, MissingMusicEndsBeforeTheDocumentIsRead) {
  const fs::path folder = make_folder("missing_music");
  write_bytes(folder / "demo.dmo", {'n', 'o', 't', ' ', 'a', ' ', 'd', 'o', 'c'});
  const ProcessResultC result = run(folder, {"/sa"});
  EXPECT_EQ(result.exit_code, 10);
  EXPECT_EQ(result.err, "Fatal Error: loading music failed.\n") << "the document is not read";
}

TEST_F(Demo, DocumentThatCannotBeReadEndsWithTen) {
  const fs::path folder = make_folder("bad_document");
  write_bytes(folder / "demo.dmo", {'n', 'o', 't', ' ', 'a', ' ', 'd', 'o', 'c'});
  copy_music(folder);
  const ProcessResultC result = run(folder, {"/sa"});
  EXPECT_EQ(result.exit_code, 10);
  EXPECT_EQ(result.err,
            "Load Error: File is in wrong format.\nFatal Error: loading demo failed.\n");
  fs::remove(folder / "demo.dmo");
  const ProcessResultC missing = run(folder, {"/sa"});
  EXPECT_EQ(missing.exit_code, 10);
  EXPECT_EQ(missing.err,
            "Load Error: Cannot open file for input.\nFatal Error: loading demo failed.\n");
}

TEST_F(Demo, ModuleThatCannotBeLoadedIsFatal) {
  for (const char* module : kModules) {
    const fs::path folder = make_folder(std::string("missing_") + module, {module});
    write_document(folder, probe_document(100));
    copy_music(folder);
    for (const char* mode : {"/sa", "/sd"}) {
      const ProcessResultC result = run(folder, {mode});
      EXPECT_EQ(result.exit_code, 1) << module << " " << mode;
      EXPECT_EQ(result.err, "Fatal Error: " + std::string(module) + " failed to be loaded.\n")
          << mode;
    }
    // A file that is no module at all reads the same.
    write_bytes(folder / module, {'E', 'L', 'F', '?'});
    const ProcessResultC damaged = run(folder, {"/sa"});
    EXPECT_EQ(damaged.exit_code, 1);
    EXPECT_EQ(damaged.err, "Fatal Error: " + std::string(module) + " failed to be loaded.\n");
  }
}

// Copies of the real modules cut short or with a damaged symbol or hash table: the
// module is refused with one debug line naming the file and why, never a signal.
TEST_F(Demo, DamagedModuleFilesAreRefusedWithoutASignal) {
  struct DamageC {
    const char* module;
    const char* what;
    std::vector<std::uint8_t> (*apply)(std::vector<std::uint8_t> bytes);
  };
  const DamageC damages[] = {
      {"wzr.so", "cut to a third", [](std::vector<std::uint8_t> b) { b.resize(b.size() / 3); return b; }},
      {"wzr.so", "cut by one byte", [](std::vector<std::uint8_t> b) { b.pop_back(); return b; }},
      {"wzr.so", "a symbol's name far outside the string table",
       [](std::vector<std::uint8_t> b) {
         b[section_offset(b, ".dynsym") + sizeof(Elf64_Sym) + 3] ^= 0x40;
         return b;
       }},
      {"wzr.so", "a hash table of no buckets",
       [](std::vector<std::uint8_t> b) {
         std::memset(b.data() + section_offset(b, ".gnu.hash"), 0, 4);
         return b;
       }},
      {"fmod.so", "cut to two thirds",
       [](std::vector<std::uint8_t> b) { b.resize(b.size() * 2 / 3); return b; }},
  };
  const fs::path folder = make_folder("damaged_module_files");
  write_document(folder, probe_document(100));
  copy_music(folder);
  for (const DamageC& damage : damages) {
    write_bytes(folder / damage.module, damage.apply(read_file_bytes(built_module(damage.module))));
    const ProcessResultC result = run(folder, {"/sa"}, {{"KORV_DEBUG", "1"}});
    EXPECT_EQ(result.exit_code, 1) << damage.what << ": " << result.err;
    EXPECT_EQ(last_line(result.err), "Fatal Error: " + std::string(damage.module) + " failed to be loaded.")
        << damage.what;
    EXPECT_EQ(count_of(result.err, (folder / damage.module).string() + ": "), 1u)
        << damage.what << ": " << result.err;
    fs::copy_file(built_module(damage.module), folder / damage.module,
                  fs::copy_options::overwrite_existing);
  }
  // A cut module in the plugins folder is skipped, and the production plays.
  std::vector<std::uint8_t> cut = read_file_bytes(WZR_MODULE);
  cut.resize(cut.size() / 2);
  write_bytes(folder / "plugins" / "cut.so", cut);
  const ProcessResultC played = run(folder, {"/sa"}, {{"KORV_DEBUG", "1"}});
  EXPECT_EQ(played.exit_code, 0) << played.err;
  const std::size_t refusal =
      played.err.find("Loading plugin cut.so...\n" + (folder / "plugins" / "cut.so").string() + ": ");
  ASSERT_NE(refusal, std::string::npos) << played.err;
  EXPECT_NE(played.err.find("(cut short?)\nFailed.\nLoading plugin player_probe.so", refusal),
            std::string::npos)
      << played.err;
  EXPECT_FALSE(read_probe(folder / "probe.log").eval_times.empty());
}

// The document reader's progress reaches the run's loading step: 0 first, then each
// top-level chunk's fraction, ending with the whole file.
TEST_F(Demo, LoadingProgressGoesFromNoneToTheWholeDocument) {
  const fs::path folder = make_folder("loading_progress");
  write_document(folder, probe_document(100));
  copy_music(folder);
  const ProcessResultC result = run(folder, {"/sa"}, {{"KORV_DEBUG", "1"}});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::size_t first = result.err.find("loading progress ");
  ASSERT_NE(first, std::string::npos) << result.err;
  const std::string none = "loading progress 0 (0.000)\n";
  EXPECT_EQ(result.err.substr(first, none.size()), none) << result.err;
  EXPECT_NE(result.err.find("loading progress 1 (1.000)\n", first), std::string::npos) << result.err;
}

TEST_F(Demo, DeviceThatCannotStartEndsWithMinusOne) {
  const fs::path folder = make_folder("no_video");
  write_document(folder, probe_document(1024));
  copy_music(folder);
  const ProcessResultC result =
      run(folder, {"/sa"}, {{"KORV_HEADLESS", std::nullopt}, {"SDL_VIDEODRIVER", "no_such_driver"},
                            {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                            {"KORV_SETUP", "window"}});
  EXPECT_EQ(result.exit_code, 255);  // -1
  EXPECT_NE(result.err.find("Error: Could not initialise graphics device (init windowed).\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(read_probe(folder / "probe.log").lines, (std::vector<std::string>{}));
}

TEST_F(Demo, SetupChoiceComesFromKorvSetup) {
  const fs::path folder = make_folder("setup_choice");
  write_document(folder, probe_document(200));
  copy_music(folder);
  const ProcessResultC window = run(folder, {"/sa"}, {{"KORV_SETUP", "window"}});
  ASSERT_EQ(window.exit_code, 0) << window.err;
  EXPECT_EQ(read_probe(folder / "probe.log").sizes, (std::set<std::string>{"320x240"}));
  // Full screen on the offscreen driver covers its 1024 x 768 desktop.
  const ProcessResultC full = run(folder, {"/sa"}, {{"KORV_SETUP", "fullscreen"}});
  ASSERT_EQ(full.exit_code, 0) << full.err;
  EXPECT_EQ(read_probe(folder / "probe.log").sizes, (std::set<std::string>{"1024x768"}));
}

TEST_F(Demo, ExportSwitchesNameTheFirstMissingResource) {
  const fs::path folder = make_folder("export_plain");
  // A player without a bundle has nothing to write: modules start with fmod.so, data
  // with the document.
  const ProcessResultC modules = run(folder, {"/ed"});
  EXPECT_EQ(modules.exit_code, 1);
  EXPECT_EQ(last_line(modules.err), "Fatal Error: fmod.so failed to be exported.");
  const ProcessResultC data = run(folder, {"/EM"});
  EXPECT_EQ(data.exit_code, 1);
  EXPECT_EQ(last_line(data.err), "Fatal Error: demo failed to be exported.");
  EXPECT_FALSE(fs::exists(folder / "demo.dmo"));
}

TEST_F(Demo, ExportsThePluginInterfaceAndNothingElseOfItsCode) {
  const fs::path folder = make_folder("exports");
  const ProcessResultC result = e2e::run_process(folder, "/usr/bin/nm",
                                                 {"-D", "--defined-only", "demo"}, {});
  if (result.exit_code != 0) {
    GTEST_SKIP() << "nm is not available";
  }
  for (const char* name : {"_Z15get_api_versionv", "_Z13get_classdesci",
                           "_Z19get_classdesc_countv", "_Z12get_dll_namev"}) {
    EXPECT_NE(result.out.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
  }
  // The player's own classes stay private, so modules never bind to the player's copy
  // of the shared library.
  EXPECT_EQ(result.out.find("PlayerC"), std::string::npos);
  EXPECT_EQ(result.out.find("ParameterBaseC"), std::string::npos);
}

// A player carrying its production, as korv pack makes it.
class PackedDemo : public Demo {
 protected:
  // A folder holding only the player korv packed with the modules, a 320 x 240 document
  // and the music of a source folder, and the probe effects in plugins.
  fs::path packed_folder(const std::string& name, const std::vector<std::string>& extra = {}) {
    const fs::path source = make_folder(name + "_source");
    write_document(source, probe_document(512));
    copy_music(source);
    const fs::path folder = root_ / name;
    fs::create_directories(folder / "plugins");
    std::vector<std::string> arguments = {
        "pack", "--player", (source / "demo").string(), "--doc", (source / "demo.dmo").string(),
        "--music", (source / "music.mp3").string(), "--modules", source.string(), "-o",
        (folder / "demo").string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const ProcessResultC packed =
        e2e::run_process(source, KORV_EXECUTABLE, arguments, e2e::headless_env());
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    fs::copy_file(PLAYER_PROBE_MODULE, folder / "plugins" / "player_probe.so",
                  fs::copy_options::overwrite_existing);
    return folder;
  }

  static std::uintmax_t bundle_music_size() {
    return fs::file_size(fs::path(KORV_SOURCE_DIR) / "tests/fixtures/sound/chirp_1500ms.mp3");
  }

  // Plays the folder's player with arguments to its end: the sound trace, and the
  // viewport sizes the probe saw.
  std::pair<std::string, std::set<std::string>> play(const fs::path& folder,
                                                     const std::vector<std::string>& arguments) {
    const fs::path trace = folder / "sound_trace.txt";
    fs::remove(trace);
    const ProcessResultC played = run(folder, arguments, {{"KORV_SOUND_TRACE", trace.string()}});
    EXPECT_EQ(played.exit_code, 0) << played.err;
    EXPECT_EQ(count_of(played.err, "Error"), 0u) << played.err;
    const ProbeLogC probe = read_probe(folder / "probe.log");
    EXPECT_FALSE(probe.eval_times.empty());
    return {e2e::read_text_file(trace), probe.sizes};
  }

  // The music opened from memory had this many bytes, and was played.
  static void expect_music_played(const std::string& calls, std::uintmax_t size) {
    EXPECT_NE(calls.find(", 32811, " + std::to_string(size) + ") = "), std::string::npos)
        << calls;
    EXPECT_NE(calls.find("Called: FSOUND_Stream_Play("), std::string::npos) << calls;
    EXPECT_GT(count_of(calls, "Called: FSOUND_Stream_GetTime("), 0u) << calls;
  }
};

TEST_F(PackedDemo, DataModeWithoutMusicFileExitsWithTen) {
  const fs::path folder = packed_folder("packed_sm");
  ASSERT_FALSE(HasFailure());
  // Modules come from the bundle; music.mp3 and demo.dmo would come from files.
  const ProcessResultC result = run(folder, {"/sm"});
  EXPECT_EQ(result.exit_code, 10);
  EXPECT_EQ(result.err, "Fatal Error: loading music failed.\n");
  EXPECT_FALSE(fs::exists(folder / "probe.log"));

  // Without a switch (or with one it does not know) everything comes from the bundle
  // and the production plays with the bundle's music.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"/whatever"}}) {
    const auto [calls, sizes] = play(folder, arguments);
    expect_music_played(calls, bundle_music_size());
    EXPECT_EQ(sizes, (std::set<std::string>{"320x240"}));
  }
}

TEST_F(PackedDemo, SwitchesTakeModulesOrDataFromFilesBesideThePlayer) {
  const fs::path folder = packed_folder("packed_switches");
  ASSERT_FALSE(HasFailure());
  // Files beside the player that differ from the carried ones: a 200 x 150 document
  // and longer music.
  DocumentPlanC plan = probe_document(512);
  plan.layout_width = 200;
  plan.layout_height = 150;
  write_document(folder, plan);
  copy_music(folder);
  {
    std::ofstream music(folder / "music.mp3", std::ios::binary | std::ios::app);
    music << std::string(4096, '\0');
  }
  const std::uintmax_t file_music_size = fs::file_size(folder / "music.mp3");
  ASSERT_NE(file_music_size, bundle_music_size());

  // /sd: modules from the files beside, data from the bundle.
  for (const char* module : kModules) {
    fs::copy_file(built_module(module), folder / module, fs::copy_options::overwrite_existing);
  }
  {
    const auto [calls, sizes] = play(folder, {"/sd"});
    expect_music_played(calls, bundle_music_size());
    EXPECT_EQ(sizes, (std::set<std::string>{"320x240"}));
  }

  // With the module files beside damaged /sd stops, while /sm maps the carried modules
  // and takes its data from the files.
  for (const char* module : kModules) {
    write_bytes(folder / module, {'E', 'L', 'F', '?'});
  }
  const ProcessResultC damaged = run(folder, {"/sd"});
  EXPECT_EQ(damaged.exit_code, 1);
  EXPECT_EQ(damaged.err, "Fatal Error: fmod.so failed to be loaded.\n");
  {
    const auto [calls, sizes] = play(folder, {"/SM"});
    expect_music_played(calls, file_music_size);
    EXPECT_EQ(sizes, (std::set<std::string>{"200x150"}));
  }
}

// The bundle checks every entry before it is used: one flipped byte in the symbol
// table of the carried wzr.so names wzr.so; a player that lost its end says it is cut.
TEST_F(PackedDemo, DamagedEntryIsNamedAndACutPlayerSaysSo) {
  const fs::path folder = packed_folder("packed_damaged");
  ASSERT_FALSE(HasFailure());
  const std::vector<std::uint8_t> player = read_file_bytes(folder / "demo");
  const std::vector<std::uint8_t> wzr = read_file_bytes(WZR_MODULE);
  const auto carried = std::search(player.begin(), player.end(), wzr.begin(), wzr.begin() + 4096);
  ASSERT_NE(carried, player.end());
  const std::size_t wzr_at = static_cast<std::size_t>(carried - player.begin());

  std::vector<std::uint8_t> flipped = player;
  flipped[wzr_at + section_offset(wzr, ".dynsym") + 5 * sizeof(Elf64_Sym) + 9] ^= 0x10;
  std::vector<std::uint8_t> cut(player.begin(), player.end() - 5000);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* line;
    const char* fatal;
  } cases[] = {
      {"flipped", flipped, "the player file is damaged: wzr.so\n", "wzr.so"},
      {"cut", cut, "the player file is cut (", "fmod.so"},
  };
  for (const auto& c : cases) {
    write_bytes(folder / "demo", c.bytes);
    fs::permissions(folder / "demo", fs::perms::owner_all);
    const ProcessResultC result = run(folder, {});
    EXPECT_EQ(result.exit_code, 1) << c.what << ": " << result.err;
    EXPECT_EQ(count_of(result.err, c.line), 1u) << c.what << ": " << result.err;
    EXPECT_EQ(last_line(result.err), std::string("Fatal Error: ") + c.fatal + " failed to be loaded.")
        << c.what;
    EXPECT_FALSE(fs::exists(folder / "probe.log")) << c.what;
  }
}

// korv pack --msaa: the packed player draws with that many samples per pixel; a bundle
// without the entry (as every one packed before it) draws with one.
TEST_F(PackedDemo, DrawsWithTheSamplesItCarries) {
  const fs::path smooth = packed_folder("packed_msaa", {"--msaa", "4"});
  const fs::path plain = packed_folder("packed_no_msaa");
  ASSERT_FALSE(HasFailure());
  const ProcessResultC drawn = run(smooth, {}, {{"KORV_DEBUG", "1"}});
  EXPECT_EQ(drawn.exit_code, 0) << drawn.err;
  EXPECT_EQ(count_of(drawn.err, "drawing with 4 samples per pixel at 320 x 240"), 1u) << drawn.err;
  EXPECT_FALSE(read_probe(smooth / "probe.log").eval_times.empty());
  const ProcessResultC one = run(plain, {}, {{"KORV_DEBUG", "1"}});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(count_of(one.err, "samples per pixel"), 0u) << one.err;
  EXPECT_EQ(fs::file_size(smooth / "demo") > fs::file_size(plain / "demo"), true)
      << "the count travels in the bundle";
  const ProcessResultC refused = e2e::run_process(
      root_, KORV_EXECUTABLE,
      {"pack", "--player", "demo", "--doc", "d", "--music", "m", "--msaa", "3", "-o", "x"}, {});
  EXPECT_EQ(refused.exit_code, 2) << refused.err;
  EXPECT_NE(refused.err.find("--msaa"), std::string::npos) << refused.err;
}

TEST_F(Demo, NoDisplayForTheDialogSaysSoInOneLine) {
  // No module is there: loading any would end with "failed to be loaded".
  const fs::path folder = make_folder("no_display", {"fmod.so", "wzr.so", "img.so", "jp2.so", "png2.so"});
  const ProcessResultC result =
      run(folder, {"/sa"}, {{"KORV_HEADLESS", std::nullopt}, {"SDL_VIDEODRIVER", "x11"},
                            {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  EXPECT_EQ(result.exit_code, 255) << result.err;  // -1: nothing can be shown
  const std::vector<std::string> lines = e2e::text_lines(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_EQ(lines[0].rfind("demo: no display to show the setup dialog on", 0), 0u) << lines[0];
}

class DemoOnX : public Demo {
 protected:
  static void SetUpTestSuite() {
    Demo::SetUpTestSuite();
    server_ = std::make_unique<XServerC>();
  }
  static void TearDownTestSuite() {
    server_.reset();
    Demo::TearDownTestSuite();
  }
  void SetUp() override {
    if (server_->display().empty()) {
      GTEST_SKIP() << "no X server: " << server_->why_not();
    }
    if (access("/usr/bin/xdotool", X_OK) != 0) {
      GTEST_SKIP() << "xdotool is not installed";
    }
  }

  // Runs in a folder of its own: what demo writes in its folder stays demo's.
  ProcessResultC xdotool(const fs::path& /*folder*/, std::vector<std::string> arguments) {
    const fs::path own = root_ / "xdotool";
    fs::create_directories(own);
    return e2e::run_process(own, "/usr/bin/xdotool", arguments,
                            {{"DISPLAY", server_->display()}}, std::chrono::seconds(10));
  }

  // Starts demo (or another program of the folder) on the X server with nothing
  // answering its dialog but the test.
  pid_t start_demo(const fs::path& folder, std::vector<std::string> arguments = {"/sa"},
                   bool debug = false,
                   std::map<std::string, std::optional<std::string>> extra = {},
                   const char* program = "demo") {
    auto env = e2e::headless_env();
    for (const auto& [name, value] : extra) {
      env[name] = value;
    }
    if (debug) {
      env["KORV_DEBUG"] = "1";
    }
    env["KORV_HEADLESS"] = std::nullopt;
    env["SDL_VIDEODRIVER"] = "x11";
    env["DISPLAY"] = server_->display();
    env["KORV_PROBE_LOG"] = (folder / "probe.log").string();
    fs::remove(folder / "probe.log");
    return e2e::start_process(folder, (folder / program).string(), arguments, env);
  }

  // The dialog's window, found by its title; "" when it does not show in time.
  std::string find_dialog(const fs::path& folder, const std::string& title = "Kelp4") {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const ProcessResultC found =
          xdotool(folder, {"search", "--onlyvisible", "--name", "^" + title + "$"});
      const std::vector<std::string> ids = e2e::text_lines(found.out);
      if (!ids.empty()) {
        return ids.front();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }

  // Gives the dialog the keyboard and types a key through the X server's test input.
  void press(const fs::path& folder, const std::string& window, const std::string& key) {
    EXPECT_EQ(xdotool(folder, {"windowfocus", "--sync", window}).exit_code, 0);
    EXPECT_EQ(xdotool(folder, {"key", key}).exit_code, 0);
  }

  static std::unique_ptr<XServerC> server_;
};

std::unique_ptr<XServerC> DemoOnX::server_;

TEST_F(DemoOnX, EscapeInTheDialogEndsWithZeroBeforeAnythingLoads) {
  // No module and no document: anything loaded would end with a fatal message.
  const fs::path folder = make_folder("x_escape", {"fmod.so", "wzr.so", "img.so", "jp2.so", "png2.so"});
  const pid_t demo = start_demo(folder);
  const std::string window = find_dialog(folder);
  ASSERT_FALSE(window.empty()) << e2e::finish_process(folder, demo, std::chrono::seconds(1)).err;
  press(folder, window, "Escape");
  const ProcessResultC result = e2e::finish_process(folder, demo, std::chrono::seconds(20));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(fs::exists(folder / "probe.log"));
}

// Escape in the loading window while a long load runs (thirty records of 100 ms) ends the
// run with 0 at the next step of the load, before anything plays.
TEST_F(DemoOnX, EscapeInTheLoadingWindowEndsTheLongLoad) {
  const fs::path folder = make_folder("x_escape_loading");
  DocumentPlanC plan = probe_document(2048 * 2);
  plan.importer_id = player_probe::kSlowImporterId;
  plan.importer_count = 30;
  write_document(folder, plan);
  copy_music(folder);
  const pid_t demo = start_demo(folder);
  const std::string window = find_dialog(folder);
  ASSERT_FALSE(window.empty()) << e2e::finish_process(folder, demo, std::chrono::seconds(1)).err;
  press(folder, window, "Return");
  // The load has begun once a record was loaded.
  for (int attempt = 0; attempt < 100 && !fs::exists(folder / "probe.log"); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  press(folder, window, "Escape");
  const std::size_t loaded_at_escape = count_of(e2e::read_text_file(folder / "probe.log"), "load\n");
  const ProcessResultC result = e2e::finish_process(folder, demo, std::chrono::seconds(20));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string log = e2e::read_text_file(folder / "probe.log");
  EXPECT_GE(loaded_at_escape, 1u) << log;
  EXPECT_LE(count_of(log, "load\n"), loaded_at_escape + 2) << log;
  EXPECT_LT(count_of(log, "load\n"), 30u) << log;
  EXPECT_EQ(log.find("eval"), std::string::npos) << "playback started: " << log;
}

TEST_F(DemoOnX, EnterPlaysFullScreenAndUncheckingTheBoxPlaysInAWindow) {
  const fs::path folder = make_folder("x_play");
  write_document(folder, probe_document(300));
  copy_music(folder);
  {
    const pid_t demo = start_demo(folder);
    const std::string window = find_dialog(folder);
    ASSERT_FALSE(window.empty()) << e2e::finish_process(folder, demo, std::chrono::seconds(1)).err;
    press(folder, window, "Return");
    const ProcessResultC result = e2e::finish_process(folder, demo, std::chrono::seconds(60));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const ProbeLogC probe = read_probe(folder / "probe.log");
    EXPECT_FALSE(probe.eval_times.empty());
    // Full screen at 800 x 600 takes the smallest mode that holds it: the server's one.
    EXPECT_EQ(probe.sizes, (std::set<std::string>{"1024x768"}));
  }
  {
    const pid_t demo = start_demo(folder);
    const std::string window = find_dialog(folder);
    ASSERT_FALSE(window.empty()) << e2e::finish_process(folder, demo, std::chrono::seconds(1)).err;
    // A real pointer click on the box (its place in the window), then Enter.
    EXPECT_EQ(xdotool(folder, {"mousemove", "--window", window, "--sync", "12", "216"}).exit_code, 0);
    EXPECT_EQ(xdotool(folder, {"click", "1"}).exit_code, 0);
    press(folder, window, "Return");
    const ProcessResultC result = e2e::finish_process(folder, demo, std::chrono::seconds(60));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // A window of the document's layout size.
    EXPECT_EQ(read_probe(folder / "probe.log").sizes, (std::set<std::string>{"320x240"}));
  }
}

TEST_F(DemoOnX, DamagedOrMissingPicturesLeaveTheDialogWithoutThem) {
  const fs::path source = make_folder("x_picture_source");
  write_document(source, probe_document(100));
  copy_music(source);
  const fs::path folder = root_ / "x_damaged_picture";
  fs::create_directories(folder);
  const ProcessResultC packed = e2e::run_process(
      source, KORV_EXECUTABLE,
      {"pack", "--player", (source / "demo").string(), "--doc", (source / "demo.dmo").string(),
       "--music", (source / "music.mp3").string(), "--modules", source.string(), "--pictures",
       (fs::path(KORV_SOURCE_DIR) / "content/dialog").string(), "--title", "Nine Lives",
       "-o", (folder / "demo").string()},
      e2e::headless_env());
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  // Spoil the image data of the carried setup picture: its checksum no longer matches.
  std::vector<char> player;
  {
    std::ifstream in(folder / "demo", std::ios::binary);
    player.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ifstream picture_file(fs::path(KORV_SOURCE_DIR) / "content/dialog/setup.png", std::ios::binary);
  const std::vector<char> picture((std::istreambuf_iterator<char>(picture_file)),
                                  std::istreambuf_iterator<char>());
  const auto at = std::search(player.begin(), player.end(), picture.begin(), picture.end());
  ASSERT_NE(at, player.end());
  for (std::size_t i = picture.size() / 2; i < picture.size() / 2 + 64; ++i) {
    at[static_cast<long>(i)] = static_cast<char>(at[static_cast<long>(i)] ^ 0x5a);
  }
  {
    std::ofstream out(folder / "demo", std::ios::binary | std::ios::trunc);
    out.write(player.data(), static_cast<std::streamsize>(player.size()));
  }

  const struct {
    fs::path folder;
    const char* title;  // packed with --title, or the default
    const char* line;
  } cases[] = {
      {folder, "Nine Lives", "the player file is damaged: setup\n"},
      // A player without a bundle carries no picture at all.
      {make_folder("x_no_picture"), "Kelp4", "setup dialog: no picture PNG/setup in the resources"},
  };
  for (const auto& entry : cases) {
    const pid_t demo = start_demo(entry.folder, {}, true);
    const std::string window = find_dialog(entry.folder, entry.title);
    ASSERT_FALSE(window.empty())
        << e2e::finish_process(entry.folder, demo, std::chrono::seconds(1)).err;
    press(entry.folder, window, "Escape");
    const ProcessResultC result = e2e::finish_process(entry.folder, demo, std::chrono::seconds(20));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find(entry.line), std::string::npos) << "[" << result.err << "]";
  }
}

TEST_F(DemoOnX, WwwOpensThePageWithoutBlockingTheDialog) {
  const fs::path folder = make_folder("x_www", {"fmod.so", "wzr.so", "img.so", "jp2.so", "png2.so"});
  // A stand-in xdg-open that writes down its arguments and then holds on until the
  // test lets it go: the dialog must still answer meanwhile.
  const fs::path bin = folder / "bin";
  fs::create_directories(bin);
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder / "opened.txt").string() << "'\n"
           << "i=0; while [ ! -e '" << (folder / "release").string() << "' ] && [ -d '"
           << folder.string() << "' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const pid_t demo = start_demo(folder, {"/sa"}, false,
                                {{"PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}});
  const std::string window = find_dialog(folder);
  ASSERT_FALSE(window.empty()) << e2e::finish_process(folder, demo, std::chrono::seconds(1)).err;
  // The "www" button's place in the window.
  EXPECT_EQ(xdotool(folder, {"mousemove", "--window", window, "--sync", "218", "215"}).exit_code, 0);
  EXPECT_EQ(xdotool(folder, {"click", "1"}).exit_code, 0);
  for (int attempt = 0; attempt < 100 && !fs::exists(folder / "opened.txt"); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  press(folder, window, "Escape");
  const ProcessResultC result = e2e::finish_process(folder, demo, std::chrono::seconds(10));
  std::ofstream(folder / "release").put('\n');
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(e2e::text_lines(e2e::read_text_file(folder / "opened.txt")),
            std::vector<std::string>{"https://kelp4.example.org/"});
}

// Demo under a desktop of another size and shape than any resolution of the dialog:
// Xvfb has one mode and cannot change it, as a desktop whose driver cannot switch.
class DemoOnWideX : public DemoOnX {
 protected:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 800;
  static void SetUpTestSuite() {
    Demo::SetUpTestSuite();
    server_ = std::make_unique<XServerC>("1280x800x24");
  }
  static void TearDownTestSuite() { DemoOnX::TearDownTestSuite(); }
};

// Where the layout went on the screen, from a picture of it taken while the program
// plays: the part that is not the black margin, and the colours at its corners.
struct LayoutOnScreenC {
  int left = -1, right = -1, top = -1, bottom = -1;
  std::uint32_t centre = 0;
  std::uint32_t corners[4] = {};  // top left, top right, bottom left, bottom right
};

LayoutOnScreenC find_layout(const e2e::ScreenPictureC& picture) {
  LayoutOnScreenC found;
  found.left = picture.width;
  found.top = picture.height;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, y) != 0) {
        found.left = std::min(found.left, x);
        found.right = std::max(found.right, x);
        found.top = std::min(found.top, y);
        found.bottom = std::max(found.bottom, y);
      }
    }
  }
  if (found.right < 0) {
    return found;
  }
  found.centre = picture.at(picture.width / 2, picture.height / 2);
  // Two pixels in from each corner, clear of the edges' rounding.
  const int xs[2] = {found.left + 2, found.right - 2};
  const int ys[2] = {found.top + 2, found.bottom - 2};
  for (int i = 0; i < 4; ++i) {
    found.corners[i] = picture.at(xs[i % 2], ys[i / 2]);
  }
  return found;
}

TEST_F(DemoOnWideX, FullScreenCoversTheDesktopWithTheLayoutWholeAndCentred) {
  const fs::path folder = make_folder("x_wide_full_screen");
  fs::copy_file(KORV_EXECUTABLE, folder / "korv", fs::copy_options::overwrite_existing);
  DocumentPlanC plan = probe_document(0x7fffff00);
  plan.effects.push_back({player_probe::kLayoutMarksEffectId, "marks", 0, 0x7fffff00});
  write_document(folder, plan);
  copy_music(folder);
  constexpr std::uint32_t kGrey = 0x808080;
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
  } cases[] = {
      // The setup's default resolution, smaller than the desktop.
      {"demo at 800 x 600", "demo", {"/sa"}},
      // The layout's own size, far smaller still.
      {"korv play at 320 x 240", "korv", {"play", "demo.dmo", "--fullscreen"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t program =
        start_demo(folder, c.arguments, false, {{"KORV_SETUP", "fullscreen"}}, c.program);
    e2e::ScreenPictureC picture;
    // The first picture with the layout's grey at the screen's centre, drawn twice alike.
    for (int attempt = 0; attempt < 200; ++attempt) {
      e2e::ScreenPictureC next = e2e::take_screen_picture(server_->display());
      if (next.width == kScreenWidth && next.height == kScreenHeight &&
          next.at(kScreenWidth / 2, kScreenHeight / 2) == kGrey && next.pixels == picture.pixels) {
        break;
      }
      picture = std::move(next);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(program, SIGTERM);
    const ProcessResultC result = e2e::finish_process(folder, program, std::chrono::seconds(20));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    ASSERT_EQ(picture.width, kScreenWidth);
    ASSERT_EQ(picture.height, kScreenHeight);
    const LayoutOnScreenC layout = find_layout(picture);
    ASSERT_EQ(layout.centre, kGrey) << result.err;
    // A 4:3 layout on a 16:10 screen: the full height, 1066.7 pixels wide, with margins
    // of 106.7 pixels left and right.
    EXPECT_EQ(layout.top, 0);
    EXPECT_EQ(layout.bottom, kScreenHeight - 1);
    EXPECT_NEAR(layout.right - layout.left + 1, kScreenHeight * 320.0 / 240.0, 1.0);
    EXPECT_NEAR(layout.left, kScreenWidth - 1 - layout.right, 1.0)
        << "left " << layout.left << ", right " << layout.right;
    // Each corner mark in its corner, so nothing of the layout is cut off.
    const std::uint32_t marks[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    const char* corner_names[4] = {"top left", "top right", "bottom left", "bottom right"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(layout.corners[i], marks[i]) << corner_names[i];
    }
    EXPECT_EQ(read_probe(folder / "probe.log").sizes, (std::set<std::string>{"1280x800"}));
  }
}

}  // namespace
