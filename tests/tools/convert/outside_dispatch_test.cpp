// Which reader a scene file goes to: scene text (.wzr, .ase, or a file that begins like
// scene text, whatever its name) through the scene text reader, everything else through
// assimp, whose scenes come out in the WZR form with the textures they store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/convert/assimp_scene.h"
#include "tools/convert/scene_convert.h"
#include "tools/convert/scene_read.h"

namespace {

namespace fs = std::filesystem;

const fs::path kModels = "/usr/share/assimp/models";

fs::path temp_folder(const std::string& name) {
  const char* base = std::getenv("TEST_TMPDIR");
  fs::path folder = fs::path(base != nullptr ? base : "/tmp") / ("outside_dispatch_" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

fs::path write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

const char kSceneText[] =
    "*3DSMAX_ASCIIEXPORT 200\r\n*GEOMOBJECT {\r\n\t*NODE_NAME \"Rock\"\r\n\t*NODE_TM {\r\n"
    "\t\t*NODE_NAME \"Rock\"\r\n\t}\r\n}\r\n";
const char kObj[] = "o Tri\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

TEST(OutsideDispatch, SceneTextByNameOrContentOtherFilesThroughAssimp) {
  const fs::path folder = temp_folder("kinds");
  struct CaseC {
    const char* name;
    const char* bytes;
    bool scene_text;
  };
  const CaseC cases[] = {
      {"rock.wzr", kSceneText, true},
      {"rock.ASE", kSceneText, true},
      {"rock.txt", kSceneText, true},  // named otherwise, but begins like scene text
      {"tri.obj", kObj, false},
      {"tri.OBJ", kObj, false},
  };
  for (const CaseC& c : cases) {
    const fs::path path = write_file(folder / c.name, c.bytes);
    EXPECT_EQ(is_scene_text_file(path.string()), c.scene_text) << c.name;
    ConvertedSceneC out;
    std::string error;
    ASSERT_TRUE(convert_scene_file(path.string(), {}, out, error)) << c.name << ": " << error;
    EXPECT_NE(out.text.find(c.scene_text ? "\"Rock\"" : "\"Tri\""), std::string::npos) << c.name;
  }
  // Not scene text in a scene text file's name: the scene text reader says so.
  const fs::path disguised = write_file(folder / "tri.wzr", kObj);
  ConvertedSceneC out;
  std::string error;
  EXPECT_FALSE(convert_scene_file(disguised.string(), {}, out, error));
  EXPECT_NE(error.find("tri.wzr"), std::string::npos) << error;
}

// An outside format's scene is in the WZR form already: a project's "plain" does not make
// the converter move its vertices again.
TEST(OutsideDispatch, OutsideFormatsAreNeverBroughtIntoTheFormAgain) {
  const fs::path path = write_file(temp_folder("form") / "tri.obj", kObj);
  ConvertedSceneC as_is;
  ConvertedSceneC plain;
  std::string error;
  ASSERT_TRUE(convert_scene_file(path.string(), {}, as_is, error)) << error;
  ConvertOptionsC options;
  options.form = SceneFormC::plain;
  ASSERT_TRUE(convert_scene_file(path.string(), options, plain, error)) << error;
  EXPECT_EQ(as_is.text, plain.text);
}

TEST(OutsideDispatch, StoredTexturesComeBackWithTheConvertedScene) {
  const fs::path path = kModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
  if (!fs::exists(path)) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  ConvertedSceneC out;
  std::string error;
  ASSERT_TRUE(convert_scene_file(path.string(), {}, out, error)) << error;
  ASSERT_EQ(out.pictures.size(), 1u);
  EXPECT_EQ(out.pictures[0].name, "BoxTextured_texture0.png");
  EXPECT_EQ(out.pictures[0].bytes.substr(0, 4), "\x89PNG");
  EXPECT_NE(out.text.find("*BITMAP \"BoxTextured_texture0.png\""), std::string::npos);
}

TEST(OutsideDispatch, ExtensionsAssimpReads) {
  for (const char* extension : {"gltf", "glb", ".FBX", "obj", "dae", "3ds", "blend", "stl", "ply"}) {
    EXPECT_TRUE(assimp_reads_extension(extension)) << extension;
  }
  for (const char* extension : {"", ".", "png", "wav", "json", "*.obj", "a/b"}) {
    EXPECT_FALSE(assimp_reads_extension(extension)) << extension;
  }
}

}  // namespace
