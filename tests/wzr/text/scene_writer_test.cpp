/*
 * Checks that a scene survives being written as text and read back. The work is in
 * expect_round_trip: it reads text into a model, writes it, reads the result, then compares the
 * rewritten text and the dumps of both models. Three tests feed it, from an optional corpus, the
 * content tree and small scenes spelled out here. The last two tests look at the writer's output
 * directly, for the form of floats and the notes about losses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_bytes.h"
#include "tests/support/scene_model_dump.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"
#include "wzr/text/scene_file.h"
#include "wzr/text/scene_writer.h"

namespace {

namespace fs = std::filesystem;

// The file sits behind a pointer, so moving a ReadBack leaves the SceneFileC at its address. The
// reference from scene() is good only while the file lives.
struct ReadBack {
  std::unique_ptr<SceneFileC> file = std::make_unique<SceneFileC>();
  bool ok = false;
  WzrSceneC& scene() { return file->get_scene(); }
};

ReadBack read_text(const std::string& text) {
  ReadBack read;
  read.ok = read.file->read_text(text, nullptr);
  return read;
}

// Reads text, writes the model, reads that again: both models must be the same, and
// writing the second gives the same text as writing the first.
void expect_round_trip(const std::string& text, const std::string& what) {
  SCOPED_TRACE(what);
  ReadBack first = read_text(text);
  // ASSERT leaves only this function, so a calling loop still goes on to its next scene.
  ASSERT_TRUE(first.ok);
  SceneWriteLossesC losses;
  PlayerTimeC time;
  // The time base comes from a fresh PlayerTimeC. The second write passes neither a time base nor
  // a loss list, so the text comparison also requires the default arguments to give the same text.
  const std::string written = write_scene_text(first.scene(), time.get_time_base(), &losses);
  // The streamed part is evaluated only when the expectation fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(losses.empty()) << losses.front();
  ReadBack second = read_text(written);
  ASSERT_TRUE(second.ok);
  // Only the writer's own text is held to this; messages from the first read are not looked at.
  EXPECT_TRUE(second.file->get_messages().empty()) << second.file->get_messages().front();
  // Dumping saves the nodes, which evaluates them: the text is written again first.
  const std::string rewritten = write_scene_text(second.scene());
  // Comparing inside EXPECT_TRUE keeps a failure short: it prints the first difference, where
  // EXPECT_EQ would print both texts.
  EXPECT_TRUE(rewritten == written) << wzrtest::first_difference(written, rewritten);
  const std::string before = wzrtest::dump_scene_model(first.scene());
  const std::string after = wzrtest::dump_scene_model(second.scene());
  EXPECT_TRUE(before == after) << wzrtest::first_difference(before, after);
}

// EXPECT is used because ASSERT needs a void function, so after a failed read the test is marked
// as failed but goes on. The result is a copy, since the buffer dies on return.
std::string file_text(const fs::path& path) {
  korv::FileBytesC bytes;
  EXPECT_TRUE(bytes.read(path.c_str(), kSceneFileLimit)) << path;
  return std::string(bytes.bytes());
}

const fs::path kCorpus = fs::path(KORV_SOURCE_DIR) / ".." / "shared" / "corpus" / "ase";

TEST(SceneWriterRoundTrip, CorpusExports) {
  if (!fs::is_directory(kCorpus)) {
    GTEST_SKIP() << "no corpus at " << kCorpus;
  }
  int read = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
    const std::string ext = entry.path().extension().string();
    // The extensions are compared with case, and a file with another extension or none still goes
    // to the probe.
    if (!entry.is_regular_file() || ext == ".py" || ext == ".sh" || ext == ".tsv" || ext == ".txt") {
      continue;
    }
    const std::string text = file_text(entry.path());
    SceneFileC probe;
    // expect_round_trip asserts that its text can be read, so input that can't be has to be
    // dropped here.
    if (!probe.read_text(text, nullptr) || !probe.holds_scene()) {
      continue;  // the empty file and the UTF-16 file without a mark
    }
    expect_round_trip(text, entry.path().filename().string());
    ++read;
  }
  // The loop passes over unreadable files silently, so this floor is what fails the test if the
  // reader starts refusing them.
  EXPECT_GE(read, 20);
}

// Unlike the corpus, the content tree is required: a missing directory throws, and an empty list
// or an unreadable scene fails the test.
TEST(SceneWriterRoundTrip, ContentScenes) {
  const fs::path content = fs::path(KORV_SOURCE_DIR) / "content";
  std::vector<fs::path> scenes;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(content)) {
    std::string ext = entry.path().extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (entry.is_regular_file() && (ext == ".wzr" || ext == ".ase")) {
      scenes.push_back(entry.path());
    }
  }
  ASSERT_FALSE(scenes.empty());
  for (const fs::path& scene : scenes) {
    expect_round_trip(file_text(scene), scene.filename().string());
  }
}

// Small scenes, each holding what the writer has to get right in one place.
TEST(SceneWriterRoundTrip, Features) {
  // A frame is 192 ticks and the range starts at frame 2, which is tick 384. Keys at 384, 768 and
  // 1920 fall on frames 2, 4 and 10, while those at 160 or 500 fall between frames, where rounding
  // to whole frames would move them.
  const std::string header =
      "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n*SCENE_FIRSTFRAME 2\n*SCENE_LASTFRAME 90\n"
      "*SCENE_FRAMESPEED 25\n*SCENE_TICKSPERFRAME 192\n}\n";
  const std::string cube =
      "*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n*MESH_VERTEX_LIST {\n"
      "*MESH_VERTEX 0 0.1 0.2 0.3\n*MESH_VERTEX 1 1e-7 -0 3.4028235e38\n*MESH_VERTEX 2 1 2 3\n}\n"
      "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 SG: 5\n}\n}\n";
  // The inputs lean on awkward values: a node name with an opening brace, a parent named before
  // its own block appears, an attribute with an empty key block, and an angle of 20.25 radians.
  // That angle is about 3.2 turns, so reducing it to one circle would lose three of them.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"tracks of every kind, linear and TCB, turns past a full circle",
       header + "*GEOMOBJECT {\n*NODE_NAME \"n{\"\n*NODE_TM {\n*TM_POS 1 2 3\n*TM_ROTAXIS 0.6 0.8 0\n"
                "*TM_ROTANGLE 2.5\n*TM_SCALE 1 2 3\n*TM_SCALEAXIS 0 -1 0\n*TM_SCALEAXISANG 0.3\n"
                "*TM_FLIP -1\n}\n*TM_ANIMATION {\n*CONTROL_POS_LINEAR {\n*CONTROL_POS_KEY 0 1 2 3\n"
                "*CONTROL_POS_KEY 160 4 5 6 0.1 0 0 0 0.5\n}\n*CONTROL_ROT_TCB {\n"
                "*CONTROL_TCB_ROT_KEY 0 0 0 1 -0.5 0 0 0 0 0\n"
                "*CONTROL_TCB_ROT_KEY 320 0 1 0 20.25 0.1 0.2 0.3 0.4 0.5\n"
                "*CONTROL_TCB_ROT_KEY 480 1 0 0 7 0 0 0 0 0\n}\n*CONTROL_SCALE_TCB {\n"
                "*CONTROL_TCB_SCALE_KEY 0 1 1 1 0 0 1 0 0 0 0 0 0\n"
                "*CONTROL_TCB_SCALE_KEY 160 2 2 2 0 1 0 13 0.5 0 0 0 0\n}\n}\n}\n"},
      {"a mesh with texture and colour lists, odd floats, a material and a morph",
       header + "*MATERIAL_LIST {\n*MATERIAL_COUNT 2\n*MATERIAL 0 {\n*MATERIAL_DIFFUSE 0.5 0.25 1\n"
                "*MATERIAL_SHINE 0.3\n*MATERIAL_SHINESTRENGTH 0.7\n*MAP_DIFFUSE {\n"
                "*BITMAP \"C:\\maps\\wall!atx.jpg\"\n}\n*CONTROL_MAT_DIFFUSE {\nKEY 0 1 0 0\n}\n"
                "*CONTROL_MAT_OPACITY {\n*CONTROL_TCB_FLOAT_KEY 0 0.5 0 0 0 0 0\n}\n}\n"
                "*MATERIAL 1 {\n}\n}\n"
                "*GEOMOBJECT {\n*NODE_NAME \"billboard->Flare\"\n" + cube +
                "*MATERIAL_REF 1\n*WIREFRAME_COLOR 0.2 0.4 0.6\n*MORPH {\n*MORPH_NUMKEYS 2\n"
                "*MORPH_CONTROLER {\nk x y 0 0.5 1 2 3 4 5 6 1 0\nk x y 160 0 0 0 0 0 0 0 0 1\n}\n"
                "*MORPH_VERTEX_LIST {\n*V 0 1 1 1\n*V 1 2 2 2\n*V 2 3 3 3\n}\n"
                "*MORPH_VERTEX_LIST {\n*V 0 4 4 4\n*V 1 5 5 5\n*V 2 6 6 6\n}\n}\n}\n"
                "*GEOMOBJECT {\n*NODE_NAME \"a->b->c\"\n*MESH_REF {\n*REF_TARGET \"Flare\"\n}\n}\n"},
      {"a tree whose child comes before its parent, a camera, a light and helpers",
       header + "*GEOMOBJECT {\n*NODE_NAME \"root\"\n}\n"
                "*GEOMOBJECT {\n*NODE_NAME \"orphan\"\n*NODE_PARENT \"late\"\n}\n"
                "*HELPEROBJECT {\n*NODE_NAME \"late\"\n*NODE_PARENT \"root\"\n*HELPER_CLASS \"Dummy\"\n}\n"
                "*CAMERAOBJECT {\n*NODE_NAME \"cam\"\n*NODE_PARENT \"late\"\n*NODE_TM {\n"
                "*NODE_NAME \"cam\"\n*TM_POS 1 2 3\n}\n*NODE_TM {\n*NODE_NAME \"cam.Target\"\n"
                "*TM_POS 0 0 0\n}\n*CAMERA_SETTINGS {\n*CAMERA_NEAR 0.5\n*CAMERA_FAR 900\n"
                "*CAMERA_FOV 0.785398\n}\n*TM_ANIMATION {\n*NODE_NAME \"cam\"\n*CONTROL_POS_TCB {\n"
                "*CONTROL_TCB_POS_KEY 0 1 2 3 0 0 0 0 0\n}\n*CONTROL_FLOAT_TCB {\n"
                "*CONTROL_TCB_FLOAT_KEY 0 0.25 0 0 0 0 0\n}\n}\n*TM_ANIMATION {\n"
                "*NODE_NAME \"cam.Target\"\n*CONTROL_POS_TCB {\n*CONTROL_TCB_POS_KEY 0 9 9 9 0 0 0 0 0\n"
                "}\n}\n}\n"
                "*CAMERAOBJECT {\n*NODE_NAME \"cam2.Target\"\n*NODE_TM {\n*TM_POS 4 4 4\n}\n}\n"
                "*LIGHTOBJECT {\n*NODE_NAME \"lamp.Target\"\n*NODE_TM {\n*TM_POS 3 2 1\n}\n}\n"
                "*LIGHTOBJECT {\n*NODE_NAME \"sun\"\n*NODE_TM {\n*NODE_NAME \"sun\"\n*TM_POS 5 6 7\n}\n"
                "*LIGHT_SETTINGS {\n*LIGHT_COLOR 1 0.5 0.25\n*LIGHT_INTENS 2\n}\n*TM_ANIMATION {\n"
                "*NODE_NAME \"sun\"\n*CONTROL_POS_LINEAR {\n*CONTROL_POS_KEY 0 1 1 1\n}\n}\n}\n"},
      {"custom attributes of every type, with keys",
       header + "*GEOMOBJECT {\n*NODE_NAME \"stream->s\"\n*CUSTOM_ATTRIBUTES {\n"
                "*CA_NAME \"speed\" {\n*CA_TYPE \"TYPE_FLOAT\"\n*CA_VALUE 0.25\n*CONTROL_FLOAT_TCB {\n"
                "*CONTROL_TCB_FLOAT_KEY 384 1.5 0.1 0.2 0.3 0 0\n*CONTROL_TCB_FLOAT_KEY 1920 3 0 0 0 0 0\n}\n}\n"
                "*CA_NAME \"count\" {\n*CA_TYPE \"TYPE_INT\"\n*CA_VALUE 7\n*CONTROL_FLOAT_LINEAR {\n"
                "KEY 500 3\nKEY 2000 9\n}\n}\n"
                "*CA_NAME \"mode\" {\n*CA_TYPE \"TYPE_INT\"\n*CA_VALUE 2\n"
                "*CA_VALUE_NAMES (\"add\", \"blend\", \"over\")\n}\n"
                "*CA_NAME \"on\" {\n*CA_TYPE \"TYPE_BOOL\"\n*CA_VALUE 1\n*CONTROL_FLOAT_TCB {\n"
                "*CONTROL_TCB_FLOAT_KEY 384 0 0 0 0 0 0\n}\n}\n"
                "*CA_NAME \"tint\" {\n*CA_TYPE \"TYPE_COLOR\"\n*CA_COLOR_VALUE 1 0.5 0\n"
                "*CONTROL_COLOR_LINEAR {\n*CONTROL_COLOR_KEY 384 0 1 0\n*CONTROL_COLOR_KEY 768 0 0 1\n}\n}\n"
                "*CA_NAME \"map\" {\n*CA_TYPE \"TYPE_TEXMAP\"\n}\n"
                "*CA_NAME \"still\" {\n*CA_TYPE \"TYPE_FLOAT\"\n*CA_VALUE 9\n*CONTROL_FLOAT_TCB {\n}\n}\n"
                "}\n}\n"},
  };
  for (const auto& c : cases) {
    expect_round_trip(c.text, c.what);
  }
}

// 16777217 is 2^24 + 1, which a float can't hold. It lies halfway between 16777216 and 16777218
// and rounds to the even one, so the text shows 16777216.
TEST(SceneWriter, WritesFloatsInTheirShortestExactForm) {
  ReadBack read = read_text(
      "*GEOMOBJECT {\n*NODE_NAME \"n\"\n*NODE_TM {\n*TM_POS 0.1 1e-7 16777217\n}\n}\n");
  const std::string text = write_scene_text(read.scene());
  EXPECT_NE(text.find("*TM_POS 0.1 1e-07 16777216\n"), std::string::npos) << text;
}

// Losses don't stop the writer: it still returns text and notes what was changed or left out. The
// model is built in code, so its name can hold double quotes, which would end a quoted text when
// read.
TEST(SceneWriter, NotesWhatTheTextCannotHold) {
  WzrSceneC scene;
  auto camera = std::make_unique<CameraC>();
  camera->set_name("eye");
  camera->set_roll(0.5f);
  // No item refers to this camera; it is only in the scene's list, which makes it a camera without
  // a node.
  scene.cameras.push_back(std::move(camera));
  auto item = std::make_unique<SceneItemC>();
  item->set_name("say \"hi\"");
  scene.roots.push_back(std::move(item));
  SceneWriteLossesC losses;
  PlayerTimeC time;
  const std::string text = write_scene_text(scene, time.get_time_base(), &losses);
  auto noted = [&](const std::string& part) {
    return std::any_of(losses.begin(), losses.end(),
                       [&](const std::string& loss) { return loss.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(noted("double quotes")) << text;
  EXPECT_TRUE(noted("cameras without a node"));
  // The outer quotes delimit the name, and each inner one is written as an underscore.
  EXPECT_NE(text.find("\"say _hi_\""), std::string::npos);
}

}  // namespace
