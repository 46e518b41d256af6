// What korv build says about a short-form project, word for word: mistakes that name
// their fix (one line, exit 1, nothing written), spellings it takes, and warnings for
// what would draw nothing or not as written (exit 0, the document written).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the korv program on small projects and compares what it prints on its error stream with the
// expected text, whole. Each test gets a fresh folder holding scenes, pictures and music.
// project() and player() assemble the JSON of a project around the piece a case is about, write()
// stores it as p.json, and korv() builds it into p.dmo. The case tables hold only the part of a
// message that varies, and the loop below each table puts the fixed start in front. Mistakes must
// leave no document behind; for spellings that are accepted, the built document is evaluated and
// the resulting value compared.
const fs::path kSampleScene = KORV_SOURCE_DIR "/content/sample_scene.wzr";
const fs::path kPicture = KORV_SOURCE_DIR "/content/kelp4/pictures/caustics.png";

// One triangle with a material, and no camera.
const char* const kSceneWithoutCamera = R"(*3DSMAX_ASCIIEXPORT 200
*MATERIAL_LIST {
*MATERIAL_COUNT 1
*MATERIAL 0 {
*MATERIAL_NAME "Grey"
*MATERIAL_DIFFUSE 0.5 0.5 0.5
}
}
*GEOMOBJECT {
*NODE_NAME "Box01"
*MESH {
*MESH_NUMVERTEX 3
*MESH_NUMFACES 1
*MESH_VERTEX_LIST {
*MESH_VERTEX 0 0 0 0
*MESH_VERTEX 1 1 0 0
*MESH_VERTEX 2 0 1 0
}
*MESH_FACE_LIST {
*MESH_FACE 0: A: 0 B: 1 C: 2
}
}
*MATERIAL_REF 0
}
)";

// The same triangle twice, without a material.
const char* const kSceneWithoutMaterial = R"(*3DSMAX_ASCIIEXPORT 200
*GEOMOBJECT {
*NODE_NAME "Bare01"
*MESH {
*MESH_NUMVERTEX 3
*MESH_NUMFACES 1
*MESH_VERTEX_LIST {
*MESH_VERTEX 0 0 0 0
*MESH_VERTEX 1 1 0 0
*MESH_VERTEX 2 0 1 0
}
*MESH_FACE_LIST {
*MESH_FACE 0: A: 0 B: 1 C: 2
}
}
}
*GEOMOBJECT {
*NODE_NAME "Bare02"
*MESH {
*MESH_NUMVERTEX 3
*MESH_NUMFACES 1
*MESH_VERTEX_LIST {
*MESH_VERTEX 0 0 0 0
*MESH_VERTEX 1 1 0 0
*MESH_VERTEX 2 0 1 0
}
*MESH_FACE_LIST {
*MESH_FACE 0: A: 0 B: 1 C: 2
}
}
}
)";

// Every test starts from the same set of input files in a folder of its own, so a case may
// overwrite p.json or p.dmo without touching another test.
class KorvBuildMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test name and process id together keep tests that run side by side, and repeated runs of one
    // test, out of each other's folders.
    folder_ = fs::path(::testing::TempDir()) /
              ("korv_build_messages_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
    // A leftover folder has to go first: copy_file without an overwrite option fails when its
    // target already exists.
    fs::remove_all(folder_);
    // Creates folder_ itself as well, as the parent of these two, so it must come before the
    // copies and writes below.
    fs::create_directories(folder_ / "kelp4" / "pictures");
    // sample_scene.wzr has one camera, "Orbit", and a texture it names so.
    fs::copy_file(kSampleScene, folder_ / "scene.wzr");
    // The picture goes in twice: here under a kelp4/pictures path, and below as pic.png, the short
    // name the cases refer to.
    fs::copy_file(kPicture, folder_ / "kelp4" / "pictures" / "caustics.png");
    fs::copy_file(kPicture, folder_ / "pic.png");
    write("nocam.wzr", kSceneWithoutCamera);
    write("bare.wzr", kSceneWithoutMaterial);
    // An empty file is enough for the music: the cases only depend on whether a file of that name
    // is there, and the one that expects no warnings uses this one.
    write("song.mp3", "");
    fs::create_directories(folder_ / "sounds");
    // There is deliberately no theme.mp3 directly in folder_: a case below names sounds/theme.mp3
    // and still expects the warning that it is missing beside the project.
    write("sounds/theme.mp3", "");
    // This scene brings a gizmo of its own, "Controls" with a parameter "speed", which the test of
    // accepted spellings sets.
    fs::copy_file(KORV_SOURCE_DIR "/tests/fixtures/wzr/custom_attributes.wzr", folder_ / "lit.wzr");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The arguments use bare names such as p.json, which refer to the files write() and SetUp() put
  // in folder_.
  e2e::ProcessResultC korv(const std::vector<std::string>& arguments) {
    return e2e::run_process(folder_, KORV_BIN_DIR "/korv", arguments, e2e::headless_env(),
                            std::chrono::seconds(120));
  }
  // Replaces a file of the same name, which is how each case gets its own p.json. The temporary
  // stream closes at the end of the statement, so the text is complete on disk before korv is
  // started. Binary mode keeps the line ends as given.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  fs::path folder_;
};

// A project of the listed files and one layer of the given effects.
std::string project(const std::string& files, const std::string& effects, const std::string& more = "") {
  // The text in more lands in front of "files", so it has to end with a comma, as in "music":
  // "song.mp3", followed by a space. Empty files or effects give empty arrays: project("", "") is
  // a one-second project with no files and one layer without effects.
  return R"({"length": "1s", )" + more + R"("files": [)" + files + R"(], "layers": [{"effects": [)" + effects + "]}]}";
}

// The name "set" is the one player() asks for, so a project that uses player() needs a file entry
// of that name.
const std::string kScene = R"({"name": "set", "path": "scene.wzr"})";

// Both arguments continue an object that already has a member, so each starts with a comma or is
// empty. The first goes inside Attributes, after Scene; the second goes after the brace that
// closes Attributes and adds further gizmos beside it. For example, player("", R"(, "Border":
// {})") gives params with the members Attributes and Border.
std::string player(const std::string& attributes, const std::string& more = "") {
  return R"({"class": "WZR Player", "params": {"Attributes": {"Scene": "set")" + attributes + "}" + more + "}}";
}

TEST_F(KorvBuildMessagesTest, MistakesNameTheirFix) {
  // Effects are checked in the only layer, at its first place, so their messages share this path;
  // mistakes in files, size or tempo spell out their own.
  const std::string effect = "$.layers[0].effects[0]";
  struct Case {
    const char* what;
    std::string project;
    std::string message;  // after "korv build: p.json: "
  };
  // A suggestion is expected only where the name differs from a known one in letter case:
  // "x-image" gets "did you mean", while "Sceen Effect" and the label "Flatt" get just the list of
  // what exists. Of two bad numbers only the first is named: [0, 0] reports $.size[0], and [640,
  // 0] reports $.size[1]. The size and tempo cases are written out without project(), since their
  // member sits at the top level and they need no files or layers.
  const Case cases[] = {
      {"a class in the wrong case", project("", R"({"class": "x-image"})"),
       effect + ".class: no loaded class \"x-image\" (there are: WZR Player, X-Image, Scene Effect); "
                "did you mean \"X-Image\"?"},
      {"a misspelt class", project("", R"({"class": "Sceen Effect"})"),
       effect + ".class: no loaded class \"Sceen Effect\" (there are: WZR Player, X-Image, Scene Effect)"},
      {"an importer class in the wrong case", project(R"({"name": "set", "path": "scene.wzr", "class": "wzr 3d scene"})", ""),
       "$.files[0].class: no loaded importer class \"wzr 3d scene\" (there are: TGA Image, WZR 3D Scene, JPG Image, "
       "PNG Image, Scene, Scene to Image); did you mean \"WZR 3D Scene\"?"},
      {"a gizmo in the wrong case", project(kScene, R"({"class": "WZR Player", "params": {"attributes": {}}})"),
       effect + ".params.attributes: no gizmo \"attributes\" in WZR Player (it has: Transform, Attributes, Render, "
                "Fog, Border); did you mean \"Attributes\"?"},
      {"a parameter in the wrong case", project(kScene, player(R"(, "fps": 30)")),
       effect + ".params.Attributes.fps: no parameter \"fps\" in gizmo Attributes (it has: Size, FPS, Camera, Mode, "
                "Wireframe Color, Scene); did you mean \"FPS\"?"},
      {"a label that is not there", project(kScene, player(R"(, "Mode": "Flatt")")),
       effect + ".params.Attributes.Mode: expected a whole number or one of \"VA Wireframe (colored)\", "
                "\"VA Wireframe (wirecolor)\", \"VA Wireframe (fill+wirecolor)\", \"VA Material\", \"VA Cartoon\", "
                "\"Flat\", \"Material+Vertex Color\", \"Vertex Color\", \"VA Diffuse+Opacity\""},
      {"a size of one number", R"({"length": "1s", "size": [640]})",
       "$.size: expected an array of 2 numbers, found an array of 1"},
      {"a size of two bad numbers: the first is named", R"({"length": "1s", "size": [0, 0]})",
       "$.size[0]: expected a whole number from 1 to 16384"},
      {"a size of one good and one bad number", R"({"length": "1s", "size": [640, 0]})",
       "$.size[1]: expected a whole number from 1 to 16384"},
      {"a vector parameter of one number", project(kScene, player(R"(, "Size": [640])")),
       effect + ".params.Attributes.Size: expected an array of 2 numbers, found an array of 1"},
      {"a tempo of three numbers", R"({"length": "1s", "tempo": [120, 4, 1]})",
       "$.tempo: expected beats per minute or [beats per minute, subdivision], found an array of 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("p.json", c.project);
    const e2e::ProcessResultC run = korv({"build", "p.json", "-o", "p.dmo"});
    EXPECT_EQ(run.exit_code, 1);
    // Comparing the whole text also proves that the one mistake gives one line, with no warning or
    // second message around it.
    EXPECT_EQ(run.err, "korv build: p.json: " + c.message + "\n");
    // Nothing removes p.dmo between the cases, so a document written by mistake in one case also
    // fails the cases after it.
    EXPECT_FALSE(fs::exists(folder_ / "p.dmo"));
  }
}

// Stretches and key shapes: each mistake names its place.
TEST_F(KorvBuildMessagesTest, StretchAndKeyShapeMistakesNameTheirPlace) {
  // Here a case gives the whole layer object, because the members under test belong to the layer
  // itself or to a key deep inside it.
  struct Case {
    const char* what;
    std::string layer;
    std::string message;  // after "korv build: p.json: $.layers[0]"
  };
  // Leaves four brackets open: the effects array, the effect, params and Color. Each case that
  // uses it supplies the value of Opacity, then closes these with }}}] and the layer with a last
  // brace.
  const std::string opacity = R"("effects": [{"class": "X-Image", "params": {"Color": {"Opacity": )";
  // A key is [time, value, kind, shape], and the kind may be left out. With "smooth" at index 2
  // the shape is at index 3, hence keys[0][3].tensoin; with no kind the shape itself stands at
  // index 2, hence keys[0][2].bias. When four members are given, index 2 has to be the kind, so an
  // object there is the mistake that gets reported. For the stretches, [50, 200] after [0, 100]
  // fails at its start, since 50 lies before 100, and [100, 50] fails at its end.
  const Case cases[] = {
      {"stretches and to", R"({"stretches": [[0, 100]], "to": 200})",
       ".to: expected either \"to\" or \"stretches\", not both (the stretches say where it ends)"},
      {"stretches out of order", R"({"stretches": [[0, 100], [50, 200]]})",
       ".stretches[1][0]: expected the stretches in time order, each after the one before"},
      {"a stretch ending before it starts", R"({"stretches": [[100, 50]]})",
       ".stretches[0][1]: expected a time not before the stretch's start"},
      {"a stretch of three times", R"({"stretches": [[0, 1, 2]]})",
       ".stretches[0]: expected a stretch [from, to] (or [from] for a lone last mark), found an array of 3"},
      {"a lone mark before the last stretch", R"({"stretches": [[0], [5, 6]]})",
       ".stretches[0]: expected a stretch [from, to], found an array of 1"},
      {"stretches that are no list", R"({"stretches": "0b"})", ".stretches: expected an array, found a string"},
      {"a misspelt shape member", "{" + opacity + R"({"keys": [[0, 1, "smooth", {"tensoin": 1}]]}}}}]})",
       ".effects[0].params.Color.Opacity.keys[0][3].tensoin: unknown member (known: tension, continuity, bias, "
       "ease_in, ease_out)"},
      {"a shape that is no number", "{" + opacity + R"({"keys": [[0, 1, {"bias": "left"}]]}}}}]})",
       ".effects[0].params.Color.Opacity.keys[0][2].bias: expected a number, found a string"},
      {"a kind and a shape the wrong way round", "{" + opacity + R"({"keys": [[0, 1, {"bias": 1}, "smooth"]]}}}}]})",
       ".effects[0].params.Color.Opacity.keys[0][2]: expected a string, found an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The layer is the only one of the project, which is why every message here begins at
    // $.layers[0].
    write("p.json", R"({"length": "1s", "layers": [)" + c.layer + "]}");
    const e2e::ProcessResultC run = korv({"build", "p.json", "-o", "p.dmo"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "korv build: p.json: $.layers[0]" + c.message + "\n");
    EXPECT_FALSE(fs::exists(folder_ / "p.dmo"));
  }
}

// Spellings that are taken as what they plainly mean.
TEST_F(KorvBuildMessagesTest, LabelsInAnyCaseAndFilesBeforeWhatTheyBring) {
  struct Case {
    const char* what;
    std::string project;
    const char* gizmo;
    const char* parameter;
    json value;  // at the effect's first tick
  };
  // Labels are stored as their number, counted from 0 in the order the label message of the first
  // test lists them: "Flat" is 5 and "Vertex Color" is 7. "Orbit" is the scene's only camera and
  // so is 0. The last two cases put a member before the Scene it depends on, so they pass only if
  // the order of writing does not matter.
  const Case cases[] = {
      {"a label in lower case", project(kScene, player(R"(, "Mode": "flat")")), "Attributes", "Mode", 5},
      {"a label in upper case", project(kScene, player(R"(, "Mode": "VERTEX COLOR")")), "Attributes", "Mode", 7},
      {"a camera named before its scene", project(kScene, R"({"class": "WZR Player", "params": {"Attributes": {"Camera": "orbit", "Scene": "set"}}})"),
       "Attributes", "Camera", 0},
      // The scene's custom attributes' gizmo exists only once the scene is set.
      {"a scene's gizmo written before the scene",
       project(R"({"name": "set", "path": "lit.wzr"})",
               R"({"class": "WZR Player", "params": {"Controls": {"speed": 2.5}, "Attributes": {"Scene": "set"}}})"),
       "Controls", "speed", 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("p.json", c.project);
    const e2e::ProcessResultC built = korv({"build", "p.json", "-o", "p.dmo"});
    // The evaluation below reads this document, so a failed build ends the test here.
    ASSERT_EQ(built.exit_code, 0) << built.err;
    const e2e::ProcessResultC evaluated = korv({"eval", "p.dmo", "--at", "0"});
    ASSERT_EQ(evaluated.exit_code, 0) << evaluated.err;
    const json frame = json::parse(evaluated.out);
    // The project has one layer with one effect, so the frame at tick 0 holds exactly one entry.
    ASSERT_EQ(frame.size(), 1u);
    // Stays null when no gizmo and parameter match, and null equals none of the expected values,
    // so a missing parameter fails the comparison.
    json found;
    for (const json& gizmo : frame[0]["gizmos"]) {
      for (const json& parameter : gizmo["params"]) {
        // Gizmos and parameters are listed as objects with a name, not keyed by it, so both names
        // are compared. The gizmo's name matters because two gizmos can have a parameter of the
        // same name, such as Size in Attributes and Border.
        if (gizmo["name"] == c.gizmo && parameter["name"] == c.parameter) {
          found = parameter["value"];
        }
      }
    }
    EXPECT_EQ(found, c.value);
  }
}

TEST_F(KorvBuildMessagesTest, WarningsForWhatDrawsNothingOrNotAsWritten) {
  const std::string effect = "$.layers[0].effects[0]";
  const std::string attributes = effect + ".params.Attributes";
  struct Case {
    const char* what;
    std::string project;
    std::vector<std::string> warnings;  // after "korv build: warning: "
  };
  // Values out of range are pulled to the nearest end: Mode 12 becomes 8. Camera 4 first becomes
  // 1, and that is then found to have no label, since the scene has only camera 0. The colour [2,
  // 0.5, 0] is reported with a fourth component of 1 filled in. Of the two Border keys only -4 is
  // named, as 5 is in range. In the case of the name used twice, the second entry is a scene
  // without a camera, yet no camera warning is expected, because the first entry is the one used.
  const Case cases[] = {
      {"nothing to warn of", project(kScene, player(R"(, "Camera": 0, "Mode": "Flat")"), R"("music": "song.mp3", )"), {}},
      {"a scene without a camera", project(R"({"name": "set", "path": "nocam.wzr"})", player("")),
       {effect + ": the scene nocam.wzr (WZR 3D Scene) has no camera: the WZR Player draws nothing of it"}},
      {"a camera the scene does not have", project(kScene, player(R"(, "Camera": 1)")),
       {attributes + ".Camera: 1 is not one of the labels of \"Camera\" (0 \"Orbit\")"}},
      {"a camera outside the range", project(kScene, player(R"(, "Camera": 4)")),
       {attributes + ".Camera: 4 is outside the range 0 to 1: it becomes 1, which is not one of the labels of "
                     "\"Camera\" (0 \"Orbit\")"}},
      {"a picture as the scene", project(kScene + R"(, {"name": "pic", "path": "pic.png"})",
                                         R"({"class": "WZR Player", "params": {"Attributes": {"Scene": "pic"}}})"),
       {attributes + ".Scene: \"pic\" is pic.png (PNG Image), which \"Scene\" does not take (it takes WZR 3D Scene "
                     "files): it stays empty"}},
      {"a nested scene as the 3D scene", project(R"({"name": "nest", "scene": {"length": "1s"}})",
                                                 R"({"class": "WZR Player", "params": {"Attributes": {"Scene": "nest"}}})"),
       {attributes + ".Scene: \"nest\" is a Scene file, which \"Scene\" does not take (it takes WZR 3D Scene "
                     "files): it stays empty"}},
      {"a 3D scene as the image", project(kScene, R"({"class": "X-Image", "params": {"Image": {"Image": "set"}}})"),
       {effect + ".params.Image.Image: \"set\" is scene.wzr (WZR 3D Scene), which \"Image\" does not take (it takes "
                 "TGA Image, JPG Image, PNG Image, Scene to Image files): it stays empty"}},
      {"nodes without a material", project(R"({"name": "set", "path": "bare.wzr"})", player(R"(, "Mode": "VA Material")")),
       {effect + ": the scene bare.wzr (WZR 3D Scene) has no camera: the WZR Player draws nothing of it",
        effect + ": 2 nodes of bare.wzr (WZR 3D Scene) without a material, which every drawing mode (here 3 \"VA "
                 "Material\") needs, will not be drawn: \"Bare01\", \"Bare02\""}},
      {"a mode above the range", project(kScene, player(R"(, "Mode": 12)")),
       {attributes + ".Mode: 12 is outside the range 0 to 8: it becomes 8"}},
      {"a colour above 1", project(kScene, player(R"(, "Wireframe Color": [2, 0.5, 0])")),
       {attributes + ".Wireframe Color: [2, 0.5, 0, 1] is outside the range 0 to 1: it becomes [1, 0.5, 0, 1]"}},
      {"a key below the range", project(kScene, player("", R"(, "Border": {"Size": {"keys": [[0, -4], ["1b", 5]]}})")),
       {effect + ".params.Border.Size.keys[0][1]: -4 is outside the range 0 to 10000: it reads as 0"}},
      {"a key of a choice above its labels", project(kScene, player("", R"(, "Render": {"Lighting": {"keys": [[0, 5]]}})")),
       {effect + ".params.Render.Lighting.keys[0][1]: 5 is outside the range -1 to 1: it reads as 1"}},
      {"a file name used twice", project(kScene + R"(, {"name": "set", "path": "nocam.wzr"})", player("")),
       {"$.files[1].name: \"set\" is also the name of $.files[0], which is the one used"}},
      {"music that is not there", project(kScene, player(""), R"("music": "none.mp3", )"),
       {"$.music: no file \"none.mp3\" beside the project"}},
      // The music is looked for by its file name beside the document.
      {"music in a folder of the project", project(kScene, player(""), R"("music": "sounds/theme.mp3", )"),
       {"$.music: no file \"theme.mp3\" beside the project"}},
      {"music named by a path that ends beside the project", project(kScene, player(""), R"("music": "../song.mp3", )"),
       {}},
      {"an image of a picture", project(kScene + R"(, {"name": "pic", "path": "pic.png"}, {"name": "shot", "image_of": "pic"})", player("")),
       {"$.files[2].image_of: \"pic\" is pic.png (PNG Image), not a scene: the image shows nothing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("p.json", c.project);
    // Every case here writes p.dmo, so the one from the case before must go, or the check at the
    // end of the loop would pass on an old file.
    fs::remove(folder_ / "p.dmo");
    const e2e::ProcessResultC run = korv({"build", "p.json", "-o", "p.dmo"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Stays empty for a case without warnings, so any output at all fails it. The order counts
    // too: for bare.wzr the missing camera comes before the nodes without a material.
    std::string expected;
    for (const std::string& warning : c.warnings) {
      expected += "korv build: warning: " + warning + "\n";
    }
    EXPECT_EQ(run.err, expected);
    // A warning does not stop the build: the document has to be there even when something in it
    // will draw nothing.
    EXPECT_TRUE(fs::is_regular_file(folder_ / "p.dmo"));
  }
}

// A scene export nobody here wrote: a rotating cube with neither a camera nor a material.
// The build fills in what it lacks and says so; with the fill-ins turned off, it warns.
TEST_F(KorvBuildMessagesTest, ARealSceneWithoutCameraOrMaterialIsFilledInOrWarnedOf) {
  // The corpus lies beside the source tree, not in it, so a checkout without it skips this test
  // instead of failing.
  const fs::path cube = KORV_SOURCE_DIR "/../shared/corpus/ase/assimp_assimp__test__models__ASE__RotatingCube.ASE";
  if (!fs::is_regular_file(cube)) {
    GTEST_SKIP() << "no corpus file " << cube;
  }
  // The short name cube.ase is what the messages below repeat.
  fs::copy_file(cube, folder_ / "cube.ase");
  write("p.json", project(R"({"name": "set", "path": "cube.ase", "class": "WZR 3D Scene"})",
                          player(R"(, "Mode": "VA Material")")));
  const e2e::ProcessResultC filled = korv({"build", "p.json", "-o", "p.dmo"});
  EXPECT_EQ(filled.exit_code, 0) << filled.err;
  // The three fill-ins come in a fixed order: materials, camera, light. The camera's place fits
  // the bounds it frames: their centre is about (7.35, -16.4, 11), and (191.4, -200.5, 160) lies
  // 184 from it along x, 184 back along y and 149 up. The light stands at the same point.
  EXPECT_EQ(filled.err,
            "korv build: filled in: cube.ase: materials: 1 node without a material (\"Box01\") takes 1 new "
            "material of its wire colour\n"
            "korv build: filled in: cube.ase: camera: the scene has none; \"Framing camera\" at (191.4, -200.5, "
            "160) frames its bounds (-46.08, -62.07, -36.35) to (60.78, 29.26, 58.35) over frames 0 to 300\n"
            "korv build: filled in: cube.ase: light: the scene has none; \"Camera light\" at (191.4, -200.5, "
            "160), the framing camera's place\n");

  // Each kind of fill-in has its own switch, and all three that were made above are turned off, so
  // no "filled in" line may be left.
  write("p.json", project(R"({"name": "set", "path": "cube.ase", "class": "WZR 3D Scene",
                               "fill": {"camera": false, "light": false, "materials": false}})",
                          player(R"(, "Mode": "VA Material")")));
  const e2e::ProcessResultC run = korv({"build", "p.json", "-o", "p.dmo"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The scene is still converted with the fill-ins off, so the warnings name the converted file
  // and not cube.ase. What the first build filled in now shows up as missing: the camera and the
  // material of "Box01". The missing light gets no warning, as the whole text is compared.
  EXPECT_EQ(run.err,
            "korv build: warning: $.layers[0].effects[0]: the scene converted/cube.ase.wzr (WZR 3D Scene) has no "
            "camera: the WZR Player draws nothing of it\n"
            "korv build: warning: $.layers[0].effects[0]: 1 node of converted/cube.ase.wzr (WZR 3D Scene) without a "
            "material, which every drawing mode (here 3 \"VA Material\") needs, will not be drawn: \"Box01\"\n");
}

}  // namespace
