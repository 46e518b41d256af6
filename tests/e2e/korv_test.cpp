// The toolbox as users run it: korv dump and korv eval on documents written with the
// document test classes, with and without the module that provides those classes, on
// damaged documents, and with command lines it must refuse.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/document_fixture.h"
#include "tests/support/chunk_bytes.h"
#include "tests/support/process_run.h"

namespace document_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A run that never finished keeps the exit code -1, which no test expects, so comparing with 0, 1
// or 2 fails for it too.
struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// std::getline drops the line ends and yields no extra entry after a final one, so a single
// message ending in a newline counts as one line. Empty text gives an empty vector, and a blank
// line in between counts as an empty string.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Two copies of korv: one with the test classes in its plugins folder and the scene
// module beside it (korv wzr reads scenes through it), one with neither.
class Korv : public DocumentFixture {
 protected:
  // Runs once before the first test, so the tests in one process share both folders and the files
  // they write there. A new file name used by one test must not clash with a name another test
  // relies on.
  static void SetUpTestSuite() {
    // The random number keeps test processes that run at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() / ("korv_e2e_" + std::to_string(std::random_device{}()));
    for (const char* name : {"with", "without"}) {
      // Both copies get a plugins folder; the one of "without" stays empty. A copy that fails
      // throws, which fails the suite here rather than in some later test.
      fs::create_directories(root_ / name / "plugins");
      fs::copy_file(KORV_EXECUTABLE, root_ / name / "korv");
    }
    // The file name given here is the one DumpJsonShowsTheWholeDocument expects as the module of
    // "Test Effect"; change both together.
    fs::copy_file(KORV_DOCUMENT_CLASSES_MODULE, root_ / "with" / "plugins" / "doc_classes.so");
    fs::copy_file(WZR_MODULE, root_ / "with" / "wzr.so");
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  // Runs one of the two copies to its end and hands back what it wrote. The environment is the
  // last parameter, so a caller that sets it must also name the copy.
  RunResult run(const std::vector<std::string>& arguments, bool with_classes = true,
                const std::map<std::string, std::optional<std::string>>& env = {}) {
    const fs::path folder = root_ / (with_classes ? "with" : "without");
    // Under a time limit, so that a korv that hangs fails its test instead of the run.
    const e2e::ProcessResultC ran =
        e2e::run_process(root_, (folder / "korv").string(), arguments, env);
    // The argument list may be empty, as in the case with no command, and front() on an empty
    // vector is undefined, hence the check. EXPECT is used because ASSERT needs a function that
    // returns void.
    EXPECT_FALSE(ran.timed_out) << "korv " << (arguments.empty() ? "" : arguments.front())
                                << " did not end in time";
    RunResult result;
    result.exit_code = ran.timed_out ? -1 : ran.exit_code;
    result.out = ran.out;
    result.err = ran.err;
    return result;
  }

  // Writes the bytes unchanged under the shared root, replacing a file of that name, and returns
  // the full path. The stream closes as the function returns, so the caller can hand the path to
  // korv at once.
  std::string write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = root_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Each call writes the same bytes to the same name again.
  // MissingClassesFailTheLoadButTheDumpShowsWhatWasRead builds its expected message from that
  // name.
  std::string sample_document() { return write_file("sample.dmo", sample_bytes()); }

  // With exceptions switched off, bad JSON comes back as a discarded value, so the failure can
  // show the first 400 characters korv printed instead of a bare parse error.
  static json parse(const RunResult& result) {
    json parsed = json::parse(result.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << result.out.substr(0, 400);
    return parsed;
  }

  static fs::path root_;
};

fs::path Korv::root_;

TEST_F(Korv, DumpJsonShowsTheWholeDocument) {
  const RunResult result = run({"dump", sample_document(), "--json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const json dump = parse(result);
  EXPECT_EQ(dump["result"], 0);
  EXPECT_EQ(dump["errors"], json::array());
  EXPECT_EQ(dump["music"], "C:\\demo\\music.mp3");
  EXPECT_EQ(dump["devices"][0]["class_name"], "OpenGL Device Driver");
  // A class is identified by two 32-bit numbers, printed as eight hex digits each: 0x2710 is
  // 10000, the pair OutsideClassesNameTheirModule writes as u32(0) and u32(10000).
  EXPECT_EQ(dump["devices"][0]["class"], json({"0x00000000", "0x00002710"}));

  const json& files = dump["files"];
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0]["folder"], "textures");
  // Parents and references are indexes into this same list: wall.png lies in entry 0, the textures
  // folder, and the importer below refers to entry 1, wall.png.
  EXPECT_EQ(files[1]["parent"], 0);
  EXPECT_EQ(files[1]["file"], "wall.png");
  EXPECT_EQ(files[2]["class_name"], "Test Importer");
  EXPECT_EQ(files[2]["references"], json({1}));

  const json& scene = dump["scene"];
  // At 1024 ticks a beat this is 158 beats. EvalOutsideThePlayedRange uses the same number as the
  // first tick past the end.
  EXPECT_EQ(scene["length"], 161792);
  EXPECT_EQ(scene["background"], json({0.25, 0.5, 0.75, 1.0}));
  // A braced list whose members are all pairs starting with a string becomes a JSON object; other
  // lists, such as the marks {0, 4096} below, become arrays.
  EXPECT_EQ(scene["labels"][0], json({{"time", 0}, {"name", "start"}}));
  ASSERT_EQ(scene["layers"].size(), 2u);
  const json& back = scene["layers"][0];
  EXPECT_EQ(back["segment"], json({{"offset", 0}, {"marks", {0, 4096}}}));
  ASSERT_EQ(back["effects"].size(), 2u);
  const json& first = back["effects"][0];
  EXPECT_EQ(first["name"], "first");
  EXPECT_EQ(first["class"], json({"0x7e570001", "0x00000001"}));
  const json& params = first["gizmos"][0]["params"];
  // The parameters are checked by position from here on, so the list must be long enough first;
  // indexing past the end of a const json array is undefined.
  ASSERT_EQ(params.size(), 7u);
  EXPECT_EQ(params[0]["name"], "Amount");
  EXPECT_EQ(params[0]["type"], "float");
  const json& keys = params[0]["controller"]["keys"];
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1]["time"], 1000);
  EXPECT_EQ(keys[1]["value"], 10.0);
  EXPECT_EQ(params[2]["value"], json({1.0, 2.0}));
  EXPECT_EQ(params[4]["value"], json({1.0, 0.5, 0.25, 1.0}));
  EXPECT_EQ(params[5]["value"], "hello");
  EXPECT_EQ(params[6]["value"], 2);  // the file parameter's file index

  // The search by name leaves the order of the classes open. The flag makes the test fail if the
  // class is absent, since the checks inside the loop would then never run.
  bool found = false;
  for (const json& entry : dump["classes"]) {
    if (entry["class_name"] == "Test Effect") {
      found = true;
      EXPECT_EQ(entry["registered"], true);
      EXPECT_EQ(entry["module"], "doc_classes.so");
      EXPECT_EQ(entry["records"], 2);
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(Korv, DumpWithoutJsonIsAnOutlineOfTheSameContent) {
  const RunResult result = run({"dump", sample_document()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string& text = result.out;
  // The outline prints the backslashes as they are, while JSON text would double them.
  EXPECT_NE(text.find("music: C:\\demo\\music.mp3\n"), std::string::npos);
  EXPECT_NE(text.find("layers:\n"), std::string::npos);
  EXPECT_NE(text.find("- name: Amount\n"), std::string::npos);
  EXPECT_EQ(text.find('{'), std::string::npos) << "no JSON objects in the outline";
}

TEST_F(Korv, EvalListsTheFrameInEvaluationOrder) {
  const std::string path = sample_document();
  const RunResult result = run({"eval", path, "--at", "550"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const json frame = parse(result);
  // Three entries mean that both effects of layer 0 and the one of layer 1 play at tick 550.
  ASSERT_EQ(frame.size(), 3u);
  // Last layer first; in a layer the last effect first; times are local.
  EXPECT_EQ(frame[0]["layer"], 1);
  EXPECT_EQ(frame[0]["effect"], 0);
  // Local time is the scene time less an offset: 550 - 100 = 450 here, 550 - 500 = 50 for the next
  // entry, and 550 unchanged for the last.
  EXPECT_EQ(frame[0]["time"], 450);
  EXPECT_EQ(frame[1]["layer"], 0);
  EXPECT_EQ(frame[1]["effect"], 1);
  EXPECT_EQ(frame[1]["class"], "Other Effect");
  EXPECT_EQ(frame[1]["time"], 50);
  EXPECT_EQ(frame[2]["effect"], 0);
  EXPECT_EQ(frame[2]["time"], 550);

  // The animated value is the one the effect itself reads at its local time.
  DocumentC document;
  // The same bytes are loaded inside the test process, so the expected value comes from the effect
  // itself and not from a number copied into the test.
  ASSERT_EQ(load(document, sample_bytes()).result, 0u);
  // The cast is unchecked and holds only while the first effect of the sample's first layer is a
  // DocTestEffectC. It is the effect listed last, as frame[2].
  auto* first = static_cast<DocTestEffectC*>(document.get_scene()->get_layer(0)->get_effect(0));
  float amount = 0;
  first->amount()->get_val(550, amount);
  const json& params = frame[2]["gizmos"][0]["params"];
  EXPECT_EQ(frame[2]["gizmos"][0]["name"], "Attributes");
  EXPECT_EQ(params[0]["name"], "Amount");
  EXPECT_EQ(params[0]["type"], "float");
  // The value has gone through JSON text, so the comparison allows the few last-place units of
  // EXPECT_FLOAT_EQ.
  EXPECT_FLOAT_EQ(params[0]["value"].get<float>(), amount);
  // amount starts at 0, so this also rules out that both sides agree merely because nothing was
  // read.
  EXPECT_GT(amount, 5.0f);
  EXPECT_EQ(params[1]["value"], 3);
  EXPECT_EQ(params[3]["value"], json({1.0, 2.0, 3.0}));
  EXPECT_EQ(params[6], json({{"name", "Image"}, {"type", "file"}, {"value", 2}}));
  EXPECT_EQ(frame[1]["gizmos"][0]["params"][6]["value"], nullptr);  // no file
}

// The end is exclusive: the scene is 161792 ticks long, so 161791 is its last tick and 161792
// already gives an empty list. A time outside is no error, and "-1" is taken as the value of --at
// rather than as an option.
TEST_F(Korv, EvalOutsideThePlayedRange) {
  const std::string path = sample_document();
  for (const char* at : {"161792", "200000", "-1"}) {
    const RunResult result = run({"eval", path, "--at", at});
    ASSERT_EQ(result.exit_code, 0) << at << ": " << result.err;
    EXPECT_EQ(parse(result), json::array()) << at;
  }
}

TEST_F(Korv, EvalTakesTimesAsProjectTextsWriteThem) {
  // The sample plays at 130 beats per minute, subdivision 4: a beat is 1024 ticks and a
  // second 2218.67; its labels are "start" (0) and "drop" (2048).
  const std::string path = sample_document();
  struct Case {
    const char* at;
    const char* ticks;
  };
  // Worked through: 0.5 beats are 0.5 * 1024 = 512 ticks; 0.25 s are 554.67 ticks, rounded to 555
  // and not cut to 554; 1.5 s are exactly 3328. A leading plus changes nothing, and a label stands
  // for its own tick.
  const Case cases[] = {
      {"16b", "16384"}, {"0.5b", "512"}, {"+2b", "2048"},     {"drop", "2048"},
      {"start", "0"},   {"0.25s", "555"}, {"1.5s", "3328"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const RunResult by_time = run({"eval", path, "--at", c.at});
    const RunResult by_ticks = run({"eval", path, "--at", c.ticks});
    ASSERT_EQ(by_time.exit_code, 0) << by_time.err;
    EXPECT_EQ(by_time.err, "");
    // Comparing the two outputs checks the conversion alone, whatever the frame holds. Two empty
    // lists would match as well, so the frame below is also checked for a real tick.
    EXPECT_EQ(by_time.out, by_ticks.out);
  }
  // The first layer's effect reads the scene time itself: the frame is the tick meant.
  const json frame = parse(run({"eval", path, "--at", "0.5b"}));
  // back() on an empty array is undefined, so the test must stop here if nothing plays.
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame.back()["time"], 512);
}

TEST_F(Korv, MissingClassesFailTheLoadButTheDumpShowsWhatWasRead) {
  // The false selects the copy without the test classes; the document is the same as in the other
  // tests.
  const RunResult result = run({"dump", sample_document(), "--json"}, false);
  EXPECT_EQ(result.exit_code, 1);
  const std::vector<std::string> err = lines_of(result.err);
  ASSERT_EQ(err.size(), 1u) << result.err;
  // The whole line is compared letter for letter, with the class name, both halves of its number
  // and the result code that the dump repeats below.
  EXPECT_EQ(err[0],
            "korv dump: loading " + (root_ / "sample.dmo").string() +
                " failed (result 5): - Load File: Importable Test Importer (0x7e570002, "
                "0x00000001) cannot be created. Propably missing DLL.");
  const json dump = parse(result);
  EXPECT_EQ(dump["result"], 5);
  EXPECT_EQ(dump["music"], "C:\\demo\\music.mp3");
  EXPECT_EQ(dump["files"].size(), 1u);  // the folder before the missing importer
  for (const json& entry : dump["classes"]) {
    // Devices are passed over, so the test says nothing about whether their classes are registered
    // without the module.
    if (entry["kind"] != "device") {
      EXPECT_EQ(entry["registered"], false) << entry.dump();
    }
  }
}

TEST_F(Korv, OutsideClassesNameTheirModule) {
  // The document is built from the inside out, because a chunk needs its finished body. An effect,
  // its layer and the scene all carry the id 0x2000, and only the nesting tells them apart.
  ChunkBytes layer;
  layer.chunk(0x2000, 1, ChunkBytes().u32(0x18da039d).u32(0xa74b471f).text("X-Image"));
  ChunkBytes device;
  device.u32(0).u32(10000).text("OpenGL Device Driver");
  ChunkBytes document;
  document.magic().chunk(0x5000, 0x10001, device).chunk(0x2000, 0x10001, ChunkBytes().chunk(0x2000, 1, layer));
  const RunResult result = run({"dump", write_file("ximage.dmo", document.bytes()), "--json"});
  // A missing effect class does not fail the load.
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const json dump = parse(result);
  // The missing effect is reported in the dump's errors while the exit code stays 0, unlike the
  // missing importer in the test above, which ends the load with result 5.
  EXPECT_EQ(dump["errors"][0],
            "Load Layer: Effect X-Image (0x18da039d, 0xa74b471f)cannot be created. Propably "
            "missing DLL.");
  bool found = false;
  for (const json& entry : dump["classes"]) {
    if (entry["class_name"] == "X-Image") {
      found = true;
      EXPECT_EQ(entry["registered"], false);
      // SetUpTestSuite copies no img.so, and the class is not registered, so the module's name
      // cannot come from a class that was loaded.
      EXPECT_EQ(entry["module"], "img.so");
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(Korv, RawTreeNeedsNoClasses) {
  const RunResult result = run({"dump", sample_document(), "--raw", "--json"}, false);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const json tree = parse(result);
  EXPECT_EQ(tree["magic"], true);
  EXPECT_EQ(tree["problems"], json::array());
  // Collecting the ids first lets one comparison check their number and their order, and a failure
  // prints the whole list. The three 0x1000 chunks match the three files of the full dump.
  std::vector<std::string> ids;
  for (const json& chunk : tree["chunks"]) {
    ids.push_back(chunk["id"]);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"0x3000", "0x4000", "0x5000", "0x1000", "0x1000",
                                           "0x1000", "0x2000"}));
  const json& device = tree["chunks"][2];
  EXPECT_EQ(device["size"], 42);
  EXPECT_EQ(device["version"], "0x10001");
  EXPECT_EQ(device["fields"]["class_name"], "OpenGL Device Driver");
  EXPECT_EQ(tree["chunks"][3]["fields"]["folder"], "textures");
  // scene -> layer -> effect record, found under its known parents.
  const json& layer = tree["chunks"][6]["chunks"][3];
  EXPECT_EQ(layer["id"], "0x2000");
  EXPECT_EQ(layer["chunks"][0]["fields"]["name"], "Back");
  EXPECT_EQ(layer["chunks"][1]["fields"]["class_name"], "Other Effect");
}

// Covers three kinds of damage: a wrong first byte, a cut end and a file that is not there. Each
// must give exit code 1 and exactly one line of error, where a refused command line gives 2.
TEST_F(Korv, DamagedDocuments) {
  std::vector<std::uint8_t> bytes = sample_bytes();
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string error_line;
  };
  std::vector<std::uint8_t> wrong_magic = bytes;
  // Only the first byte changes, so the raw error must show 58, the hex code of X, followed by the
  // untouched rest of the mark.
  wrong_magic[0] = 'X';
  const std::string wrong = write_file("wrong.dmo", wrong_magic);
  const std::string truncated =
      write_file("truncated.dmo", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 30));
  // Nothing ever writes this file; no other test may create one of that name in the shared root.
  const std::string missing = (root_ / "missing.dmo").string();
  // The two bytes after "XARNO|KORVALIN", in hex, and the mark of more.
  char tail[16];
  // The error quotes 16 bytes: the 14 of the mark and these two, which are taken from the sample
  // so that its content can change freely. The text is 9 characters long and fits the buffer with
  // its end.
  std::snprintf(tail, sizeof tail, " %02x %02x...", bytes[14], bytes[15]);
  const std::string raw_tail = tail;
  const Case cases[] = {
      {"wrong magic", {"dump", wrong}, "korv dump: loading " + wrong + " failed (result 6): File is in wrong format."},
      {"wrong magic, raw", {"dump", wrong, "--raw"}, "korv dump: " + wrong + ": the document does not begin with \"VARNO|KORVALIN\" (it begins with 58 41 52 4e 4f 7c 4b 4f 52 56 41 4c 49 4e" + raw_tail + ")"},
      {"truncated", {"dump", truncated}, "korv dump: loading " + truncated + " failed (result 5): Loading file failed."},
      {"truncated, eval", {"eval", truncated, "--at", "0"}, "korv eval: loading " + truncated + " failed (result 5): Loading file failed."},
      {"no such file", {"dump", missing}, "korv dump: cannot read " + missing + ": no such file or directory"},
      {"no such file, eval", {"eval", missing, "--at", "0"}, "korv eval: loading " + missing + " failed (result 3): no such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.exit_code, 1);
    // Comparing the whole list of lines also fails if korv prints anything more to standard error.
    EXPECT_EQ(lines_of(result.err), std::vector<std::string>{c.error_line});
  }
  // The truncated document's dump still shows what was read before the cut.
  const RunResult result = run({"dump", truncated, "--json"});
  const json dump = parse(result);
  EXPECT_EQ(dump["result"], 5);
  // All three files come before the scene in the document, and the 30 bytes are missing from its
  // end, so the list is complete.
  EXPECT_EQ(dump["files"].size(), 3u);
  const RunResult raw = run({"dump", truncated, "--raw", "--json"});
  // The raw dump fails as well, yet still prints a tree that can be parsed and that lists what is
  // wrong.
  EXPECT_EQ(raw.exit_code, 1);
  EXPECT_FALSE(parse(raw)["problems"].empty());
}

TEST_F(Korv, CommandLinesItRefuses) {
  const std::string path = sample_document();
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string error_start;
  };
  // Ticks are whole numbers, so 1.5 without a unit is refused, and an unknown name gets the list
  // of labels. The last two are well formed but too large: 99999999999 is above the 32-bit limit
  // of 2147483647, and 1e9 seconds would be about 2.2 million million ticks.
  const Case cases[] = {
      {{}, 2, "korv: no command given"},
      {{"frobnicate"}, 2, "korv: unknown command 'frobnicate'"},
      {{"dump"}, 2, "korv dump: expects one document"},
      {{"dump", path, path}, 2, "korv dump: expects one document"},
      {{"dump", path, "--colour"}, 2, "korv dump: unknown option --colour"},
      {{"eval", path}, 2, "korv eval: --at TIME is needed"},
      {{"eval", path, "--at"}, 2, "korv eval: --at needs a value"},
      {{"eval", path, "--at", "1.5"}, 2, "korv eval: --at takes ticks, seconds (\"12.5s\"), beats (\"32b\") or a label's name, not '1.5'"},
      {{"eval", path, "--at", "chorus"}, 2, "korv eval: --at takes ticks, seconds (\"12.5s\"), beats (\"32b\") or a label's name, not 'chorus'; the document's labels: start, drop"},
      {{"eval", path, "--at", "99999999999"}, 2, "korv eval: --at '99999999999' lies outside the ticks a scene time can hold"},
      {{"eval", path, "--at", "1e9s"}, 2, "korv eval: --at '1e9s' lies outside the ticks a scene time can hold"},
  };
  for (const Case& c : cases) {
    const RunResult result = run(c.arguments);
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(result.exit_code, c.exit_code);
    const std::vector<std::string> err = lines_of(result.err);
    // One line and no more: a refusal must not print the usage text to standard error as well. The
    // check also guards err[0] below.
    ASSERT_EQ(err.size(), 1u) << result.err;
    // rfind with start 0 can only match at the very beginning, so this tests for a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(err[0].rfind(c.error_start, 0), 0u) << err[0];
  }
}

TEST_F(Korv, HelpForEveryCommand) {
  const RunResult overview = run({"--help"});
  EXPECT_EQ(overview.exit_code, 0);
  EXPECT_NE(overview.out.find("dump"), std::string::npos);
  EXPECT_NE(overview.out.find("eval"), std::string::npos);
  for (const char* command : {"dump", "eval"}) {
    const RunResult help = run({command, "--help"});
    EXPECT_EQ(help.exit_code, 0) << command;
    // Help asked for goes to standard output and must begin with the usage line, so not even a
    // blank line may come before it.
    EXPECT_EQ(help.out.rfind(std::string("usage: korv ") + command, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
  }
  // Both spellings must give the same text to the letter.
  EXPECT_EQ(run({"help", "eval"}).out, run({"eval", "--help"}).out);
}

}  // namespace
}  // namespace document_test

namespace document_test {
namespace {

// korv wzr reads a scene file as the importer does; the sample scene of content/ has an
// animated camera, so its placement differs between two ticks.
TEST_F(Korv, WzrSummaryAndPlacementsOfTheSampleScene) {
  const std::string scene = std::string(KORV_SOURCE_DIR) + "/content/sample_scene.wzr";
  const RunResult summary = run({"wzr", scene, "--json"});
  ASSERT_EQ(summary.exit_code, 0) << summary.err;
  // This form of parse throws on bad JSON, and GoogleTest reports the exception as a failure of
  // the test.
  const json report = json::parse(summary.out);
  ASSERT_FALSE(report["nodes"].empty());
  // The tick appears in the report only when --at was given, as the runs below show.
  EXPECT_FALSE(report.contains("at"));

  const RunResult early = run({"wzr", scene, "--json", "--at", "0"});
  const RunResult late = run({"wzr", scene, "--json", "--at", "2000"});
  ASSERT_EQ(early.exit_code, 0) << early.err;
  ASSERT_EQ(late.exit_code, 0) << late.err;
  const json at_early = json::parse(early.out);
  const json at_late = json::parse(late.out);
  EXPECT_EQ(at_early["at"], 0);
  ASSERT_FALSE(at_early["cameras"].empty());
  // If --at were ignored, both reports would give the camera the same position.
  EXPECT_NE(at_early["cameras"][0]["position"], at_late["cameras"][0]["position"]);
  for (const json& node : at_early["nodes"]) {
    EXPECT_TRUE(node.contains("world_position")) << node.dump();
  }
}

// Custom attributes come out by name, read at the document tick of the scene tick.
TEST_F(Korv, WzrListsCustomAttributesAtATick) {
  const std::string scene = std::string(KORV_SOURCE_DIR) + "/tests/fixtures/wzr/custom_attributes.wzr";
  struct Case {
    const char* at;
    double speed;
    int visible;
    json glow;
  };
  // The second tick is 30 frames of 160 ticks, 4800 in all. The numbers are exact in binary, so
  // they can be compared without a tolerance, and JSON treats a whole 1 and 1.0 as equal.
  const Case cases[] = {
      {"0", 1.5, 1, {1, 0.5, 0, 1}},
      {"4800", 3.0, 0, {0, 0.5, 1, 1}},  // frame 30 of 30 per second: one second on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const RunResult result = run({"wzr", scene, "--json", "--at", c.at});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const json report = json::parse(result.out);
    // The node is reached by position and then confirmed by name, so a changed fixture fails here
    // and not in the attribute checks.
    const json& controls = report["nodes"][1];
    ASSERT_EQ(controls["name"], "Controls");
    const json& attributes = controls["attributes"];
    ASSERT_EQ(attributes.size(), 6u);
    EXPECT_EQ(attributes[0], json({{"name", "speed"}, {"type", "float"}, {"value", c.speed}}));
    EXPECT_EQ(attributes[3]["name"], "visible");
    EXPECT_EQ(attributes[3]["value"], c.visible);
    EXPECT_EQ(attributes[4]["type"], "color");
    EXPECT_EQ(attributes[4]["value"], c.glow);
    EXPECT_EQ(attributes[5]["value"], nullptr);  // the map has no file outside a document
    // Cameras and lights list their attributes in the same form as nodes do.
    EXPECT_EQ(report["cameras"][0]["attributes"][0]["name"], "shake");
    EXPECT_EQ(report["lights"][0]["attributes"][0]["name"], "flicker");
    // A batch run: the warning about reading before any player goes to no box.
    EXPECT_EQ(result.err.find("Warning"), std::string::npos) << result.err;
  }
}

// korv tells the modules it loads that it is a batch run, so even with a display named
// and nothing in the environment saying so, reading attributes before any player puts
// up no box (whose text would also reach standard error).
TEST_F(Korv, WzrShowsNoBoxWithADisplayNamed) {
  const std::string scene = std::string(KORV_SOURCE_DIR) + "/tests/fixtures/wzr/custom_attributes.wzr";
  // The copy with the classes is needed because only that folder holds wzr.so.
  const RunResult result = run({"wzr", scene}, true,
                               {{"KORV_BATCH", std::nullopt},
                                {"KORV_HEADLESS", std::nullopt},
                                {"KORV_DEBUG", std::nullopt},
                                {"SDL_VIDEODRIVER", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"DISPLAY", ":4097"}});  // no server answers there
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("Warning"), std::string::npos) << result.err;
}

TEST_F(Korv, WzrRefusesWhatItCannotRead) {
  const fs::path empty = root_ / "empty.wzr";
  // Creates a file of no length, so that the second case differs from the missing file of the
  // first: it can be opened but holds no scene.
  std::ofstream(empty).close();
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* error_start;
  };
  // The last case names the empty file too but expects exit code 2, so the value of --at must be
  // refused before the scene file is read; the other way round it would end with 1.
  const Case cases[] = {
      {{"wzr", (root_ / "missing.wzr").string()}, 1, "korv wzr: cannot read"},
      {{"wzr", empty.string()}, 1, "korv wzr: cannot read"},
      {{"wzr"}, 2, "korv wzr: expects one scene file"},
      {{"wzr", empty.string(), "--at", "x"}, 2, "korv wzr: --at takes a whole number"},
  };
  for (const Case& c : cases) {
    const RunResult result = run(c.arguments);
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(result.exit_code, c.exit_code);
    const std::vector<std::string> err = lines_of(result.err);
    ASSERT_EQ(err.size(), 1u) << result.err;
    EXPECT_EQ(err[0].rfind(c.error_start, 0), 0u) << err[0];
  }
}

}  // namespace
}  // namespace document_test
