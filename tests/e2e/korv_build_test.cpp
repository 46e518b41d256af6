// korv build as users run it: a short-form project checked through korv eval and korv
// dump, the mistakes it refuses with one line and nothing written, and the dump form:
// dump -> build -> dump gives the same text and the same bytes, also for documents
// built from scene files nobody here wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// KORV_SOURCE_DIR has to be a string literal macro: it is joined to the path after it while
// compiling, as KORV_BIN_DIR is further down.
const fs::path kSampleScene = KORV_SOURCE_DIR "/content/sample_scene.wzr";
const fs::path kScreenPicture = KORV_SOURCE_DIR "/content/kelp4/pictures/caustics.png";
// The corpus lies beside the source tree, not in it, so a checkout may lack it; the corpus test
// then skips instead of failing.
const fs::path kCorpus = KORV_SOURCE_DIR "/../shared/corpus/ase";

// At 120 beats per minute and subdivision 4: 2048 ticks a second, 1024 a beat.
const char* const kProject = R"({
  "name": "Check", "tempo": [120, 4], "length": "10s", "background": [0.1, 0.2, 0.3],
  "music": "song.mp3",
  "labels": {"start": 0, "middle": "5s"},
  "files": [
    {"name": "set", "path": "scene.wzr"},
    {"name": "nest", "scene": {"length": "4b", "layers": [
      {"effects": [{"class": "WZR Player", "params": {"Attributes": {"Scene": "set"}}}]}]}}
  ],
  "layers": [
    {"name": "main", "from": "1s", "to": "9s", "effects": [
      {"class": "WZR Player", "name": "shown", "from": "2b", "params": {
        "Attributes": {"Scene": "set", "Mode": "Flat", "FPS": 30, "Wireframe Color": [1, 0, 0],
          "Size": {"keys": [[0, [100, 50], "linear"], ["2s", [300, 150], "linear"]]}},
        "Fog": {"Density": {"keys": [["0b", 0.5], ["1b", 1.0, "hold"], ["2b", 0.0]]}}}}
    ]},
    {"name": "inset", "effects": [{"class": "Scene Effect", "params": {"Attributes": {"Scene": "nest"}}}]}
  ]
})";

// Gives a test its own folder holding the sample scene and its picture, and runs korv there, so
// tests name their files by bare names. The usual path is write, then korv build, then eval or
// dump on the result.
class KorvBuildTest : public ::testing::Test {
 protected:
  // Runs before the test body. The folder name joins the test's name and the process id, so tests
  // run in parallel processes do not share files.
  void SetUp() override {
    // The process id keeps runs from other build trees on the same machine apart.
    folder_ = fs::path(::testing::TempDir()) /
              ("korv_build_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(getpid()));
    // A run that was killed skips TearDown and may leave a folder whose process id comes round
    // again. copy_file throws when its target exists, so leftovers have to go first.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Tests work on this copy, which lets the watch test replace scene.wzr without touching the
    // source tree.
    fs::copy_file(kSampleScene, folder_ / "scene.wzr");
    // The picture its textured item shows, where the scene names it.
    fs::create_directories(folder_ / "kelp4" / "pictures");
    fs::copy_file(kScreenPicture, folder_ / "kelp4" / "pictures" / "caustics.png");
  }
  // Runs after a failed assertion too, so nothing of the folder is left to look at; what a failure
  // needs to show must be streamed into its message.
  void TearDown() override { fs::remove_all(folder_); }

  // Returns the result unchecked, because many tests expect a refusal; callers look at exit_code
  // themselves before they use the output.
  e2e::ProcessResultC korv(const std::vector<std::string>& arguments) {
    return e2e::run_process(folder_, KORV_BIN_DIR "/korv", arguments, e2e::headless_env(),
                            std::chrono::seconds(120));
  }
  // Replaces a file of that name. Binary mode keeps the bytes as given, and the temporary stream
  // closes at the end of the statement, so the text is on disk before the next process starts. The
  // parent folder must already exist.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  // Gives the effects evaluated at a time in ticks, as an array. EXPECT is used since ASSERT
  // cannot return from a function with a value; output that is not JSON makes parse throw, which
  // gtest reports as a failure.
  json eval(const std::string& document, int ticks) {
    const e2e::ProcessResultC run = korv({"eval", document, "--at", std::to_string(ticks)});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return json::parse(run.out);
  }
  // Drops the "document" member so that dumps of two documents under different names can be
  // compared by content.
  json dump(const std::string& document) {
    const e2e::ProcessResultC run = korv({"dump", document, "--json"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    json text = json::parse(run.out);
    text.erase("document");
    return text;
  }
  // Builds the dump of document again and checks the text and the bytes.
  void expect_exact_round_trip(const std::string& document) {
    // Keeps the dump's text exactly as printed, "document" member included, so build has to accept
    // it unedited. A failed ASSERT here leaves only this helper, not the calling test; callers
    // therefore use it as their last step.
    const e2e::ProcessResultC dumped = korv({"dump", document, "--json"});
    ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
    write("dumped.json", dumped.out);
    const e2e::ProcessResultC built = korv({"build", "dumped.json", "-o", "again.dmo"});
    ASSERT_EQ(built.exit_code, 0) << built.err;
    // The bytes are compared first and the dumps second: when the bytes differ, the second
    // comparison shows whether the difference is visible in the text as well.
    EXPECT_EQ(e2e::read_text_file(folder_ / document), e2e::read_text_file(folder_ / "again.dmo"))
        << document << ": the rebuilt document's bytes differ";
    EXPECT_EQ(dump(document), dump("again.dmo"));
  }

  fs::path folder_;
};

// Turns the parameter list of the first gizmo with this name into an object from parameter name to
// value, so checks need not know the order. A missing gizmo is recorded as a failure and gives
// null, without ending the test by itself.
json params_of(const json& effect, const std::string& gizmo) {
  for (const json& entry : effect["gizmos"]) {
    if (entry["name"] == gizmo) {
      json values;
      for (const json& param : entry["params"]) {
        values[param["name"].get<std::string>()] = param["value"];
      }
      return values;
    }
  }
  ADD_FAILURE() << "no gizmo " << gizmo;
  return {};
}

// A scene's custom attributes: listed by node name after the effect's own gizmos, read
// at the effect's time, and kept through dump and build.
TEST_F(KorvBuildTest, CustomAttributesShowByNameAndSurviveTheRoundTrip) {
  // The copy gets the name attributes.wzr, which is what the project text below lists.
  fs::copy_file(KORV_SOURCE_DIR "/tests/fixtures/wzr/custom_attributes.wzr", folder_ / "attributes.wzr");
  write("attributes.json", R"({"tempo": [120, 4], "length": "4s",
    "files": [{"name": "set", "path": "attributes.wzr"}],
    "layers": [{"effects": [{"class": "WZR Player", "params": {"Attributes": {"Scene": "set", "FPS": 30}}}]}]})");
  const e2e::ProcessResultC built = korv({"build", "attributes.json", "-o", "attributes.dmo"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  struct Case {
    int ticks;
    double speed;
    int visible;
  };
  // With tempo [120, 4], tick 2048 is one second in, so the two cases read the same attributes at
  // the start and a second later and show that both change with time.
  for (const Case& c : {Case{0, 1.5, 1}, Case{2048, 3.0, 0}}) {
    SCOPED_TRACE(c.ticks);
    const json frame = eval("attributes.dmo", c.ticks);
    ASSERT_EQ(frame.size(), 1u);
    const json& gizmos = frame[0]["gizmos"];
    // Five gizmos of the effect's own take indices 0 to 4, then come the scene's two nodes at 5
    // and 6. The size is asserted so the indexing below stays in range.
    ASSERT_EQ(gizmos.size(), 7u);
    EXPECT_EQ(gizmos[5]["name"], "Light: Omni01");
    EXPECT_EQ(gizmos[6]["name"], "Controls");
    const json controls = params_of(frame[0], "Controls");
    EXPECT_EQ(controls["speed"], c.speed);
    EXPECT_EQ(controls["visible"], c.visible);
  }
  expect_exact_round_trip("attributes.dmo");
}

// Checks the project in two ways: the dump shows how times, colours and files were stored, and
// eval shows what is computed at ticks picked around the starts, ends and keys.
TEST_F(KorvBuildTest, ShortFormProjectEvaluatesAsWritten) {
  write("project.json", kProject);
  write("song.mp3", "");  // its music is beside it, so the build has nothing to warn of
  const e2e::ProcessResultC built = korv({"build", "project.json", "-o", "check.dmo"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  EXPECT_EQ(built.err, "");

  const json text = dump("check.dmo");
  EXPECT_EQ(text["music"], "song.mp3");
  // 10 seconds at 2048 ticks a second.
  EXPECT_EQ(text["scene"]["length"], 20480);
  // The project gives three numbers; the document holds a fourth, 1. The JSON library compares
  // numbers by value, so 1 and 1.0 count as equal here.
  EXPECT_EQ(text["scene"]["background"], json({0.1, 0.2, 0.3, 1}));
  EXPECT_EQ(text["scene"]["labels"], json::parse(R"([{"time": 0, "name": "start"}, {"time": 10240, "name": "middle"}])"));
  // The picture the scene's textured item shows comes in first, while the scene reads.
  ASSERT_EQ(text["files"].size(), 3u);
  // The order matters beyond this check: a Scene parameter is stored as an index into this list,
  // which is why the player's Scene is expected to be 1 further down.
  EXPECT_EQ(text["files"][0]["file"], "kelp4/pictures/caustics.png");
  EXPECT_EQ(text["files"][1]["file"], "scene.wzr");  // named as the project names it
  EXPECT_EQ(text["files"][2]["class_name"], "Scene");
  // The marks count from the layer's own start: "1s" gives the offset 2048, and "9s" gives 18432 -
  // 2048 = 16384.
  EXPECT_EQ(text["scene"]["layers"][0]["segment"], json::parse(R"({"offset": 2048, "marks": [0, 16384]})"));

  // A null density stands for a value inside the smooth segment, where only its bounds are
  // checked. The sizes and densities of rows with local_time -1 are not read.
  struct Case {
    const char* what;
    int ticks;
    int effects;          // effects evaluated at that time
    int local_time;       // of the WZR Player on the main layer, -1 when it is not evaluated
    json size, density;
  };
  // The effect starts at 4096: 2048 for the layer's second plus two beats of 1024. Size runs over
  // 4096 ticks, so at local time 1536 it is 3/8 of the way: 100 + 0.375 * 200 = 175 and 50 + 0.375
  // * 100 = 87.5. The layer's end is exclusive: at 18432 its effect is already gone.
  const Case cases[] = {
      {"before the main layer", 1000, 1, -1, nullptr, nullptr},
      {"main layer on, its effect not yet", 3000, 1, -1, nullptr, nullptr},
      {"the effect's first tick", 4096, 2, 0, {100, 50}, 0.5},
      {"half way between the linear keys, on the key after the hold key", 4096 + 2048, 2, 2048, {200, 100}, 0.0},
      {"between the hold key and the next", 4096 + 1536, 2, 1536, {175, 87.5}, 1.0},
      {"before the hold key: a smooth segment", 4096 + 512, 2, 512, {125, 62.5}, nullptr},
      {"after the last keys", 4096 + 6000, 2, 6000, {300, 150}, 0.0},
      {"main layer over", 18432, 1, -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json frame = eval("check.dmo", c.ticks);
    // Asserted, since frame[1] below exists only when two effects were evaluated.
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(c.effects));
    // With the main layer's effect off, the one left is the inset layer's, which has no times of
    // its own and is on in each of these cases.
    if (c.local_time < 0) {
      EXPECT_EQ(frame[0]["class"], "Scene Effect");
      continue;
    }
    // Layers are evaluated from the last to the first: the main layer's effect is second.
    const json& player = frame[1];
    EXPECT_EQ(player["class"], "WZR Player");
    EXPECT_EQ(player["time"], c.local_time);
    const json attributes = params_of(player, "Attributes");
    // The project wrote the label "Flat"; the evaluated value is the number behind it. Colours
    // again gain a fourth component of 1.
    EXPECT_EQ(attributes["Mode"], 5);
    EXPECT_EQ(attributes["FPS"], 30);
    EXPECT_EQ(attributes["Scene"], 1);
    EXPECT_EQ(attributes["Wireframe Color"], json({1, 0, 0, 1}));
    EXPECT_EQ(attributes["Size"], c.size);
    const json density = params_of(player, "Fog")["Density"];
    // Local time 512 lies between the keys 0.5 at tick 0 and 1.0 at tick 1024. Strict bounds prove
    // that the value moves between them without tying the test to the exact curve.
    if (c.density.is_null()) {
      EXPECT_GT(density.get<double>(), 0.5);
      EXPECT_LT(density.get<double>(), 1.0);
    } else {
      EXPECT_EQ(density, c.density);
    }
  }
  expect_exact_round_trip("check.dmo");
}

// Goes build, dump, edit, build, eval: the long form has to be a working source and not just a
// report. The edits cover a name, a plain value and a key of an animated value.
TEST_F(KorvBuildTest, AnEditInTheDumpFormTakesEffect) {
  write("project.json", kProject);
  ASSERT_EQ(korv({"build", "project.json", "-o", "check.dmo"}).exit_code, 0);
  const e2e::ProcessResultC dumped = korv({"dump", "check.dmo", "--json"});
  json text = json::parse(dumped.out);
  // A reference into text, as are the loop variables below, so the edits land in what text.dump()
  // writes out.
  json& effect = text["scene"]["layers"][0]["effects"][0];
  effect["name"] = "renamed";
  // Relies on gizmo 1 being Attributes, which the checks below look up by name. Were the order to
  // change, no parameter would match and those checks would fail.
  for (json& param : effect["gizmos"][1]["params"]) {
    if (param["name"] == "Mode") {
      param["value"] = 7;
    }
    if (param["name"] == "Size") {
      // In the dump form a key is an object with a "value" member, unlike the short form's arrays.
      // Key 1 is the one the project put at "2s".
      param["controller"]["keys"][1]["value"] = json({400, 300});
    }
  }
  write("edited.json", text.dump());
  const e2e::ProcessResultC built = korv({"build", "edited.json", "-o", "edited.dmo"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  // The effect's start plus 4096 local ticks, which is exactly the "2s" key, so the edited value
  // shows without interpolation.
  const json frame = eval("edited.dmo", 4096 + 4096);
  ASSERT_EQ(frame.size(), 2u);
  EXPECT_EQ(params_of(frame[1], "Attributes")["Mode"], 7);
  EXPECT_EQ(params_of(frame[1], "Attributes")["Size"], json({400, 300}));
  EXPECT_EQ(dump("edited.dmo")["scene"]["layers"][0]["effects"][0]["name"], "renamed");
}

// Each case is built twice, once to a new name and once over an existing file, to show that a
// refused build neither leaves a document nor harms the earlier one.
TEST_F(KorvBuildTest, MistakesGiveOneLineAndWriteNothing) {
  write("broken.wzr", "");
  // A whole scene whose one material names a picture with an extension no importer takes.
  // cracked.wzr below differs only in the picture's name: there the extension is known and the
  // content is wrong.
  write("painted.wzr", std::string("*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n") +
                           "*MAP_DIFFUSE {\n*BITMAP \"picture.zzz\"\n}\n}\n}\n");
  write("picture.zzz", "not a picture");
  write("corrupt.png", "not a picture");
  write("cracked.wzr", std::string("*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n") +
                           "*MAP_DIFFUSE {\n*BITMAP \"corrupt.png\"\n}\n}\n}\n");
  // The sample scene cut inside its first node, random bytes and a text file.
  const std::string sample = e2e::read_text_file(kSampleScene);
  // Cutting before the first *NODE_TM leaves the node's block open. The sample must contain that
  // text: otherwise substr would return the whole scene and the case would not be refused.
  write("cut.wzr", sample.substr(0, sample.find("*NODE_TM")));
  std::string noise(4096, '\0');
  // A fixed seed gives the same bytes in each run, so a failure can be repeated. The unsigned
  // product wraps by design, and the top byte is taken because the low bits of such a generator
  // repeat quickly.
  std::uint32_t seed = 12345;
  for (char& c : noise) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  write("noise.wzr", noise);
  write("notes.wzr", "Remember to export the scene again.\nThe camera is too close.\n");
  struct Case {
    const char* what;
    std::string project;
    const char* expected;  // a part of the one line
  };
  const std::string base = kProject;
  // Makes one mistake in an otherwise good project by replacing the first match. For "length" that
  // is the project's own member, not the nested scene's. A text that is not found is a failure, so
  // a change to kProject cannot quietly turn a case into a good project.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = base;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // The expected parts include where the mistake is. For example, "-1s" replaces the time of the
  // second Size key, which comes before the first at 0, hence keys[1][0]; "hold" is the third item
  // of the second Density key, hence keys[1][2].
  const Case cases[] = {
      {"not JSON", "{\"name\": ", "not JSON"},
      {"a misspelt member", with("\"length\"", "\"lenght\""), "$.lenght: unknown member"},
      {"no length", with("\"length\": \"10s\",", ""), "$.length: missing"},
      {"an unknown class", with("\"Scene Effect\"", "\"Sceen Effect\""),
       "$.layers[1].effects[0].class: no loaded class \"Sceen Effect\""},
      {"an unknown gizmo", with("\"Fog\"", "\"Smog\""), "params.Smog: no gizmo \"Smog\" in WZR Player"},
      {"an unknown parameter", with("\"FPS\"", "\"Speed\""), "Attributes.Speed: no parameter \"Speed\""},
      {"a vector given one number", with("[0, [100, 50], \"linear\"]", "[0, 100]"), "keys[0][1]: expected an array of 2 numbers"},
      {"a label that is not there", with("\"Flat\"", "\"Smooth\""), "Attributes.Mode: expected a whole number or one of"},
      {"keys out of order", with("[\"2s\", [300, 150]", "[\"-1s\", [300, 150]"),
       "keys[1][0]: expected the keys in increasing time order"},
      {"an unknown interpolation", with("\"hold\"", "\"snap\""), "keys[1][2]: expected \"linear\", \"smooth\" or \"hold\""},
      {"a time without a unit", with("\"from\": \"1s\"", "\"from\": \"1\""), "$.layers[0].from: expected a time"},
      {"a layer that ends before it starts", with("\"to\": \"9s\"", "\"to\": \"0.5s\""), "$.layers[0].to: expected a time after"},
      {"a file that is not there", with("\"scene.wzr\"", "\"missing.wzr\""), "$.files[0].path: no file"},
      // The importer's own reason.
      {"an empty scene file", with("\"scene.wzr\"", "\"broken.wzr\""), "$.files[0].path: broken.wzr: the file is empty"},
      {"a scene file cut short", with("\"scene.wzr\"", "\"cut.wzr\""),
       "$.files[0].path: cut.wzr: the file ends inside a block (the one opened at line "},
      {"random bytes as a scene", with("\"scene.wzr\"", "\"noise.wzr\""), "noise.wzr: not a scene file"},
      {"a text file as a scene", with("\"scene.wzr\"", "\"notes.wzr\""), "notes.wzr: not a scene file"},
      {"a picture that does not decode", with("\"scene.wzr\"", "\"corrupt.png\""),
       "$.files[0].path: corrupt.png: not a PNG file"},
      // The scene's file entry, the texture as named and as found, and why.
      {"a texture no importer reads", with("\"scene.wzr\"", "\"painted.wzr\""),
       "$.files[0].path: painted.wzr: texture \"picture.zzz\" (picture.zzz) does not decode: no loaded image "
       "importer reads .zzz files"},
      {"a texture that does not decode", with("\"scene.wzr\"", "\"cracked.wzr\""),
       "$.files[0].path: cracked.wzr: texture \"corrupt.png\" (corrupt.png) does not decode: not a PNG file"},
      {"a file name nobody listed", with("\"Scene\": \"nest\"", "\"Scene\": \"nowhere\""), "no file named \"nowhere\""},
      {"dump form: stored bytes that are not base64",
       R"({"music": "", "default_device": {}, "devices": [{"class": ["0x00000000", "0x00002710"], "stored": "!!"}], "files": [], "scene": {}})",
       "$.devices[0].stored: expected base64 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("bad.json", c.project);
    // Written anew for each case, so damage done by one case cannot show up in the next.
    write("kept.dmo", "the earlier document");
    for (const char* output : {"new.dmo", "kept.dmo"}) {
      const e2e::ProcessResultC run = korv({"build", "bad.json", "-o", output});
      EXPECT_EQ(run.exit_code, 1);
      const std::vector<std::string> lines = e2e::text_lines(run.err);
      ASSERT_EQ(lines.size(), 1u) << run.err;
      // rfind with position 0 can match only at the start, so this asks whether the line begins
      // with the prefix.
      EXPECT_EQ(lines[0].rfind("korv build: bad.json: ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
    }
    // Neither the document nor a partial file beside it may remain.
    EXPECT_FALSE(fs::exists(folder_ / "new.dmo"));
    EXPECT_FALSE(fs::exists(folder_ / "new.dmo.part"));
    EXPECT_EQ(e2e::read_text_file(folder_ / "kept.dmo"), "the earlier document");
  }
}

// A parameter names a file of the list by its name or by its path as written; the
// first entry with either is the one used, and a path listed twice is read once.
TEST_F(KorvBuildTest, FilesAreFoundByNameOrPathTheFirstListedFirst) {
  // The copies have the same content, so only the index in a Scene parameter tells which list
  // entry was picked.
  fs::copy_file(kSampleScene, folder_ / "other.wzr");
  fs::copy_file(kSampleScene, folder_ / "third.wzr");
  // The second entry's name is the third entry's path. "third.wzr" must therefore lead to
  // other.wzr, as that entry is listed first, while "b" still reaches the real third.wzr.
  write("files.json", R"({"length": "1s", "files": [
    {"name": "a", "path": "scene.wzr"},
    {"name": "third.wzr", "path": "other.wzr"},
    {"name": "b", "path": "third.wzr"},
    {"name": "again", "path": "scene.wzr"}],
  "layers": [{"effects": [
    {"class": "WZR Player", "params": {"Attributes": {"Scene": "a"}}},
    {"class": "WZR Player", "params": {"Attributes": {"Scene": "third.wzr"}}},
    {"class": "WZR Player", "params": {"Attributes": {"Scene": "other.wzr"}}},
    {"class": "WZR Player", "params": {"Attributes": {"Scene": "b"}}},
    {"class": "WZR Player", "params": {"Attributes": {"Scene": "again"}}}]}]})");
  const e2e::ProcessResultC built = korv({"build", "files.json", "-o", "files.dmo"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  const json text = dump("files.dmo");
  std::vector<std::string> names;
  for (const json& file : text["files"]) {
    names.push_back(file["file"].get<std::string>());
  }
  // The three scenes' texture is read once, added before the first scene that asks for it.
  EXPECT_EQ(names, (std::vector<std::string>{"kelp4/pictures/caustics.png", "scene.wzr", "other.wzr",
                                             "third.wzr"}));
  // One result for each effect in order: "third.wzr" by name and "other.wzr" by path give the same
  // file, and "again" shares the entry that "a" made for scene.wzr.
  const std::vector<std::string> expected = {"scene.wzr", "other.wzr", "other.wzr", "third.wzr", "scene.wzr"};
  const json& effects = text["scene"]["layers"][0]["effects"];
  ASSERT_EQ(effects.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The stored value is an index into the document's files, turned back into a name through
    // names; at() throws if it is out of range.
    const json scene = params_of(effects[i], "Attributes")["Scene"];
    ASSERT_TRUE(scene.is_number()) << i;
    EXPECT_EQ(names.at(scene.get<std::size_t>()), expected[i]) << "effect " << i;
  }
}

// Names inside a scene file or a project text from elsewhere reach only the project's
// folder and the scene file's: a private picture beside the project is never embedded,
// and a name that climbs out is looked for by its file name inside.
TEST_F(KorvBuildTest, PathsInsideFilesStayInsideTheProject) {
  // The project sits one level down, which leaves room beside it for pictures that lie in the
  // test's folder yet outside the project's.
  const fs::path project = folder_ / "proj";
  fs::create_directories(project / "maps");
  fs::create_directories(project / "scenes" / "sub");
  fs::create_directories(folder_ / "private");
  const fs::path logo = KORV_SOURCE_DIR "/content/kelp4/pictures/logo.png";
  fs::copy_file(kScreenPicture, project / "maps" / "wood.png");
  fs::copy_file(kScreenPicture, project / "scenes" / "sub" / "tile.png");
  fs::copy_file(logo, folder_ / "private" / "secret.png");
  fs::copy_file(logo, folder_ / "secret.png");
  write("private/notes.txt", "not a picture, and nobody else's business");
  // These bytes are searched for in the finished document. The private pictures are copies of
  // logo.png and the project's own are copies of caustics.png, so a permitted picture cannot match
  // by mistake.
  const std::string secret = e2e::read_text_file(logo);
  const std::string private_png = (folder_ / "private" / "secret.png").string();

  // Names pictures in two places, a material's diffuse map and a texture map inside a custom
  // attribute, so both ways into the importer are held to the same rule.
  auto scene = [](const std::string& material_map, const std::string& attribute_map) {
    return "*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n"
           "*MAP_DIFFUSE {\n*BITMAP \"" + material_map + "\"\n}\n}\n}\n"
           "*GEOMOBJECT {\n*NODE_NAME \"Box\"\n*CUSTOM_ATTRIBUTES {\n*CA_NAME \"Map\" {\n"
           "*CA_TYPE \"TYPE_TEXMAP\"\n*MAP_DIFFUSE {\n*BITMAP \"" + attribute_map + "\"\n}\n}\n}\n}\n";
  };
  struct Case {
    const char* what;
    std::string material_map;
    std::string attribute_map;
    std::vector<std::string> stored;  // the pictures the document holds, as it names them
  };
  // Backslashes count as separators and letter case is ignored: "SUB\Tile.png" finds sub/tile.png.
  // When both names lead to one file it is stored once, so that row expects a single picture.
  const Case cases[] = {
      {"absolute names of private pictures", private_png, private_png, {}},
      {"names that climb out", "../../secret.png", "..\\..\\private\\secret.png", {}},
      {"a non-picture outside", (folder_ / "private" / "notes.txt").string(), "/etc/passwd", {}},
      {"a Windows name found by its last folders", "C:\\maps\\wood.png", "None", {"proj/maps/wood.png"}},
      {"a sub-folder of the scene's folder", "sub/tile.png", "SUB\\Tile.png", {"proj/scenes/sub/tile.png"}},
      {"an absolute name found inside by its file name", "/home/artist/maps/wood.png", "", {"proj/maps/wood.png"}},
      {"a name with escape sequences", "\x1b]0;owned\x07\x1b[2J.png", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("proj/scenes/room.wzr", scene(c.material_map, c.attribute_map));
    write("proj/p.json", R"({"length": "4b", "files": [{"name": "s", "path": "scenes/room.wzr"}],
      "layers": [{"effects": [{"class": "WZR Player", "params": {"Attributes": {"Scene": "s"}}}]}]})");
    // Without this, a document from the case before could be taken for this one's.
    fs::remove(folder_ / "out.dmo");
    const e2e::ProcessResultC run = korv({"build", "proj/p.json", "-o", "out.dmo"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "raw control characters reached the terminal";
    // This message would mean a file outside, such as notes.txt, had been opened and tried as a
    // picture. A name that leads outside should end as not found instead.
    EXPECT_EQ(run.err.find("does not decode"), std::string::npos) << run.err;
    if (c.stored.empty()) {
      EXPECT_NE(run.err.find("not found; the material stays untextured"), std::string::npos) << run.err;
    }
    const std::string document = e2e::read_text_file(folder_ / "out.dmo");
    EXPECT_EQ(document.find(secret), std::string::npos) << "the private picture was embedded";
    std::vector<std::string> pictures;
    // Held in a variable because a range-for over dump(...)["files"] would, before C++23, walk a
    // temporary that is already destroyed.
    const json dumped = dump("out.dmo");
    for (const json& file : dumped["files"]) {
      if (file.value("class_name", "") == "PNG Image") {
        pictures.push_back(file["file"]);
      }
    }
    EXPECT_EQ(pictures, c.stored) << run.err;
  }

  // A picture the project lists and its scene names another way is one file of the
  // document.
  write("proj/scenes/room.wzr", scene("C:\\maps\\wood.png", "../maps/WOOD.png"));
  write("proj/p.json", R"({"length": "4b", "files": [{"name": "s", "path": "scenes/room.wzr"},
    {"name": "wood", "path": "maps/wood.png"}],
    "layers": [{"effects": [{"class": "WZR Player", "params": {"Attributes": {"Scene": "s"}}}]}]})");
  {
    const e2e::ProcessResultC run = korv({"build", "proj/p.json", "-o", "out.dmo"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const json dumped = dump("out.dmo");
    std::vector<std::string> files;
    for (const json& file : dumped["files"]) {
      files.push_back(file["file"]);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"proj/maps/wood.png", "proj/scenes/room.wzr"}));
  }

  // A project text's own paths: inside the project's folder, or by file name there.
  struct ProjectCase {
    std::string path;
    const char* expected;  // a part of the error line, or "" when the build succeeds
  };
  // The first two must fail although the files exist. The third is absolute but inside the
  // project, and the last climbs out yet is found as maps/wood.png within it.
  const ProjectCase project_cases[] = {
      {private_png, "$.files[0].path: no file "},
      {"../private/secret.png", "$.files[0].path: no file ../private/secret.png in the project's folder"},
      {(project / "maps" / "wood.png").string(), ""},
      {"../../../maps/wood.png", ""},
  };
  for (const ProjectCase& c : project_cases) {
    SCOPED_TRACE(c.path);
    json text = json::parse(R"({"length": "4b", "files": [{"name": "p"}], "layers": []})");
    // Set through the JSON object so that the path is escaped properly, whatever characters the
    // temporary folder's name holds.
    text["files"][0]["path"] = c.path;
    write("proj/p.json", text.dump());
    fs::remove(folder_ / "out.dmo");
    const e2e::ProcessResultC run = korv({"build", "proj/p.json", "-o", "out.dmo"});
    if (*c.expected == '\0') {
      ASSERT_EQ(run.exit_code, 0) << run.err;
      const json files = dump("out.dmo")["files"];
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(files[0]["file"], "proj/maps/wood.png");
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(folder_ / "out.dmo"));
    }
  }
}

// korv wzr refuses what the importer refuses, with its reason on one line.
TEST_F(KorvBuildTest, WzrRefusesFilesThatAreNoWholeScene) {
  const std::string sample = e2e::read_text_file(kSampleScene);
  struct Case {
    const char* what;
    std::string text;
    const char* expected;  // a part of the one line, or "" for a scene that reads
  };
  // The space after *MESH_FACE keeps the search from stopping at a longer tag with the same
  // beginning; 20 characters on, the cut falls inside the list. The last two rows differ only in
  // the closing brace, so the escape bytes are tried on both the reading and the refusing path.
  const Case cases[] = {
      {"the whole sample", sample, ""},
      {"an empty file", "", "the file is empty"},
      {"cut inside a node", sample.substr(0, sample.find("*NODE_TM")), "the file ends inside a block"},
      {"cut inside a mesh list", sample.substr(0, sample.find("*MESH_FACE ") + 20), "the file ends inside a block"},
      {"a text file", "Dear artist,\nplease export again.\n", "not a scene file"},
      {"a block nobody knows", "*NOTES {\n}\n", "not a scene file"},
      {"a name with escape sequences", "*GEOMOBJECT {\n*NODE_NAME \"\x1b[2J\"\n}\n", ""},
      {"a name with escape sequences, cut", "*GEOMOBJECT {\n*NODE_NAME \"\x1b[2J\"\n", "the file ends inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("try.wzr", c.text);
    const e2e::ProcessResultC run = korv({"wzr", "try.wzr"});
    // Checked before the branch, so it covers scenes that read as well as refused ones.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "a name reached the terminal raw";
    if (*c.expected == '\0') {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.exit_code, 1);
    // A refusal prints nothing on standard output: the summary must not start before the whole
    // file has been read.
    EXPECT_TRUE(run.out.empty()) << run.out;
    const std::vector<std::string> lines = e2e::text_lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("korv wzr: cannot read try.wzr: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
  }
}

// korv play --watch: a scene file saved cut short is reported, the last good document
// plays on (nothing new is loaded), and the next build with the whole scene is played.
TEST_F(KorvBuildTest, WatchReportsABrokenSceneAndKeepsTheLastGoodDocument) {
  // Runs in steps, each waiting for the one before: first load, cut scene reported, whole scene
  // saved, second load. The snapshot files and the process's error text are the only signs the
  // test has of what the player did.
  fs::create_directories(folder_ / "snapshots");
  write("watched.json", R"({"length": "8b", "files": [{"name": "set", "path": "scene.wzr"}],
    "layers": [{"effects": [{"class": "WZR Player", "params": {"Attributes": {"Scene": "set"}}}]}]})");
  auto env = e2e::headless_env();
  env["XDG_RUNTIME_DIR"] = fs::temp_directory_path().string();
  env["KORV_PLAY_SNAPSHOTS"] = (folder_ / "snapshots").string();
  // This local name hides the fixture's korv() for the rest of the test. From here to the kill the
  // checks are EXPECT, so a failed wait still reaches it and the player is not left running.
  const pid_t korv = e2e::start_process(folder_, KORV_BIN_DIR "/korv", {"play", "watched.json", "--watch"}, env);
  ASSERT_GT(korv, 0);
  // Looks every 20 ms for up to 30 seconds until the file exists and holds the text; with an empty
  // text, existing is enough. A steady clock keeps changes of the system time from shortening or
  // stretching the wait.
  auto wait_for = [&](const fs::path& path, const std::string& text) {
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < give_up; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      if (fs::exists(path) && (text.empty() || e2e::read_text_file(path).find(text) != std::string::npos)) {
        return true;
      }
    }
    return false;
  };
  // As editors save: a new file renamed over the old one.
  auto save_scene = [&](const std::string& text) {
    write("scene.new", text);
    fs::rename(folder_ / "scene.new", folder_ / "scene.wzr");
  };
  const std::string sample = e2e::read_text_file(kSampleScene);
  // The first load has to be done before the scene is replaced, or the first build could already
  // meet the cut file.
  EXPECT_TRUE(wait_for(folder_ / "snapshots" / "load_0.png", ""));
  save_scene(sample.substr(0, sample.find("*NODE_TM")));
  EXPECT_TRUE(wait_for(folder_ / ".stderr", "scene.wzr: the file ends inside a block"));
  // The project saved again builds with the whole scene.
  save_scene(sample);
  // The scene is whole again before the project is saved, so a build started by this save reads
  // the good one.
  const std::string project = e2e::read_text_file(folder_ / "watched.json");
  write("watched.new", project);
  fs::rename(folder_ / "watched.new", folder_ / "watched.json");
  EXPECT_TRUE(wait_for(folder_ / "snapshots" / "load_1.png", ""));
  // Ending on SIGTERM is expected to be an orderly exit with code 0, as checked below.
  kill(korv, SIGTERM);
  const e2e::ProcessResultC result = e2e::finish_process(folder_, korv, std::chrono::seconds(30));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Looked for after the process has ended, when no further snapshot can appear. Two loads, 0 and
  // 1, are all that the good scenes account for.
  EXPECT_FALSE(fs::exists(folder_ / "snapshots" / "load_2.png")) << "the cut scene was loaded";
}

TEST_F(KorvBuildTest, PlayBuildsAProjectTextFirst) {
  // Half a second long, so that play comes to its end by itself.
  write("short.json", R"({"length": "0.5s", "files": [{"name": "set", "path": "scene.wzr"}],
    "layers": [{"effects": [{"class": "WZR Player", "params": {"Attributes": {"Scene": "set"}}}]}]})");
  const e2e::ProcessResultC played = korv({"play", "short.json"});
  EXPECT_EQ(played.exit_code, 0) << played.err;
  EXPECT_EQ(played.out.rfind("played ", 0), 0u) << played.out;

  write("wrong.json", R"({"length": "0.5s", "layers": [{"effects": [{"class": "No Such Effect"}]}]})");
  const e2e::ProcessResultC refused = korv({"play", "wrong.json"});
  EXPECT_EQ(refused.exit_code, 1);
  const std::vector<std::string> lines = e2e::text_lines(refused.err);
  ASSERT_EQ(lines.size(), 1u) << refused.err;
  // The message has the same form as the one from korv build, with the command's own name in
  // front.
  EXPECT_NE(lines[0].find("korv play: wrong.json: $.layers[0].effects[0].class: no loaded class"), std::string::npos)
      << lines[0];
}

// Scene exports from elsewhere, each shown by one effect and copied beside the project
// as a user would: the build succeeds (textures they name are nowhere here: a warning
// each) and the round trip is exact. The files the importer refuses (empty, cut short)
// are refused by korv build and korv wzr alike, with one line.
TEST_F(KorvBuildTest, CorpusScenesBuildAndRoundTrip) {
  // Returns from the test as skipped, so the counts at the end are not checked without a corpus.
  if (!fs::is_directory(kCorpus)) {
    GTEST_SKIP() << "no corpus at " << kCorpus;
  }
  int built_count = 0;
  int refused_count = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) {
      // The cast to unsigned char is needed: tolower is undefined for negative values other than
      // EOF, which a plain char can hold. Lowering lets .ASE files count too.
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (extension != ".ase") {
      continue;
    }
    SCOPED_TRACE(entry.path().filename().string());
    // The file entry gives its class, which the .wzr entries in the other tests leave out.
    json project = json::parse(R"({"length": "4b", "files": [{"name": "s", "class": "WZR 3D Scene"}],
      "layers": [{"effects": [{"class": "WZR Player", "params": {"Attributes": {"Scene": "s", "Mode": "VA Material"}}}]}]})");
    // Each export takes the same name in turn, so overwriting must be allowed, and the messages
    // checked below can name corpus.ase whatever the export was called.
    fs::copy_file(entry.path(), folder_ / "corpus.ase", fs::copy_options::overwrite_existing);
    project["files"][0]["path"] = "corpus.ase";
    write("corpus.json", project.dump());
    const e2e::ProcessResultC run = korv({"build", "corpus.json", "-o", "corpus.dmo"});
    const e2e::ProcessResultC summary = korv({"wzr", "corpus.ase"});
    // Compared before looking at which code it is: the two commands must agree on each file,
    // whether it reads or not.
    EXPECT_EQ(summary.exit_code, run.exit_code) << summary.err;
    if (run.exit_code != 0) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(e2e::text_lines(run.err).size(), 1u) << run.err;
      EXPECT_EQ(e2e::text_lines(summary.err).size(), 1u) << summary.err;
      // Only the empty export and the one with an unclosed brace.
      const bool empty = fs::file_size(entry.path()) == 0;
      EXPECT_NE(run.err.find(empty ? "corpus.ase: the file is empty" : "corpus.ase: the file ends inside a block"),
                std::string::npos)
          << run.err;
      ++refused_count;
      continue;
    }
    ++built_count;
    expect_exact_round_trip("corpus.dmo");
  }
  // Guards against passing on an empty or wrong folder, where the loop would check nothing. The
  // refused count is exact, so another export that stops reading is noticed even though its
  // message is one of the two allowed; adding broken files to the corpus means changing it.
  EXPECT_GT(built_count, 10);
  EXPECT_EQ(refused_count, 2);
}

}  // namespace
