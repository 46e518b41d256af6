// Names written inside files, found only inside the folders the user chose: texture
// names as real exports write them, and project texts' paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/korv/texture_lookup.h"

namespace {

namespace fs = std::filesystem;

// game/models/vega/plant/plant1.ase with textures beside it, in a sub-folder, in a
// sibling folder and at the game's root; a private picture beside the game.
class TextureLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One tree per test: ctest runs them side by side.
    root_ = fs::path(::testing::TempDir()) /
            ("texture_lookup_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    scene_folder_ = root_ / "game" / "models" / "vega" / "plant";
    game_ = root_ / "game";
    fs::create_directories(scene_folder_ / "maps");
    fs::create_directories(game_ / "Textures" / "Shared");
    fs::create_directories(root_ / "private");
    for (const fs::path& file : {scene_folder_ / "Leaf1.PNG", scene_folder_ / "maps" / "bark.tga",
                                 game_ / "Textures" / "Shared" / "base03a.png",
                                 game_ / "models" / "vega" / "pot.png", root_ / "private" / "secret.png",
                                 root_ / "secret.png"}) {
      std::ofstream(file) << "x";
    }
    fs::create_directories(scene_folder_ / "folder.png");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_, game_, scene_folder_;
};

TEST_F(TextureLookupTest, FindsWhatExportsNameInsideTheChosenFolders) {
  struct Case {
    const char* written;
    bool with_project;  // the game's root is the project's folder too
    fs::path expected;  // empty: not found
  };
  const fs::path leaf = scene_folder_ / "Leaf1.PNG";
  const fs::path bark = scene_folder_ / "maps" / "bark.tga";
  const fs::path base = game_ / "Textures" / "Shared" / "base03a.png";
  const fs::path pot = game_ / "models" / "vega" / "pot.png";
  const std::string secret = (root_ / "private" / "secret.png").string();
  const Case cases[] = {
      {"Leaf1.PNG", false, leaf},
      {"leaf1.png", false, leaf},                 // any case
      {"maps\\bark.tga", false, bark},            // Windows separators
      {"./maps/./bark.tga", false, bark},
      {"maps/x/../bark.tga", false, bark},        // a climb that stays inside
      {"C:\\Users\\artist\\Desktop\\maps\\BARK.TGA", false, bark},  // by its last folders
      {"D:/work/leaf1.png", false, leaf},         // by its file name at last
      // A name from the game's root: found when the project is there, never by
      // walking up from the scene file's folder.
      {"textures/shared/base03a.png", true, base},
      {"textures/shared/base03a.png", false, {}},
      {"/models/vega/pot.png", true, pot},
      {"/models/vega/pot.png", false, {}},
      // Names that climb out or are absolute are looked for by their file name inside.
      {"..\\pot.png", false, {}},
      {"..\\pot.png", true, {}},                  // pot.png is in no folder looked at
      {"../../../../../secret.png", true, {}},
      {"../../../../../private/secret.png", true, {}},
      {secret.c_str(), true, {}},
      {"/etc/passwd", true, {}},
      {"../leaf1.png", false, leaf},              // its file name is beside the scene
      {"/elsewhere/maps/bark.tga", false, bark},
      {"missing.tga", true, {}},
      {"None", false, {}},
      {"", false, {}},
      {"C:\\", false, {}},
      {"folder.png", false, {}},                  // a folder is no texture
      {"maps/..", false, {}},
      {"maps/", false, {}},
      // Names without an extension, as game exports write shaders: a file of that name
      // with any extension.
      {"maps/bark", false, bark},
      {"LEAF1", false, leaf},
      {"C:\\art\\maps\\bark", false, bark},
      {"textures/shared/base03a", true, base},
      {"textures/shared/base03a", false, {}},
      {"maps", false, {}},                        // a folder, and no file maps.*
      {"folder", false, {}},                      // folder.png is a folder
      {"../../../../../secret", true, {}},
      {"bark.", false, {}},                       // an empty extension is none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.written) + (c.with_project ? " (with the project)" : ""));
    std::vector<fs::path> folders{scene_folder_};
    if (c.with_project) {
      folders.push_back(game_);
    }
    const std::optional<fs::path> found = find_texture(c.written, folders);
    if (c.expected.empty()) {
      EXPECT_FALSE(found.has_value()) << *found;
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_TRUE(fs::equivalent(*found, c.expected)) << *found;
    }
  }
}

// A shader name beside a scene file of the same name: only the pictures' extensions
// complete it.
TEST_F(TextureLookupTest, NamesWithoutExtensionFindOnlyPicturesWhenTold) {
  std::ofstream(scene_folder_ / "plant1.ase") << "x";
  EXPECT_EQ(find_texture("plant1", {scene_folder_}), scene_folder_ / "plant1.ase");
  EXPECT_FALSE(find_texture("plant1", {scene_folder_}, {"png", "tga"}).has_value());
  std::ofstream(scene_folder_ / "plant1.tga") << "x";
  EXPECT_EQ(find_texture("plant1", {scene_folder_}, {"png", "tga"}), scene_folder_ / "plant1.tga");
  EXPECT_EQ(find_texture("maps/bark", {scene_folder_}, {"png", "tga"}), scene_folder_ / "maps" / "bark.tga");
  EXPECT_FALSE(find_texture("maps/bark", {scene_folder_}, {"png"}).has_value());
}

TEST_F(TextureLookupTest, ProjectPathsStayInsideTheProjectFolder) {
  struct Case {
    std::string written;
    fs::path expected;  // empty: nullopt
  };
  const Case cases[] = {
      // Inside: the path as written, whether or not it exists.
      {"models/vega/pot.png", game_ / "models" / "vega" / "pot.png"},
      {"models/vega/../vega/pot.png", game_ / "models" / "vega" / "pot.png"},
      {"not/there.png", game_ / "not" / "there.png"},
      // Outside: by file name inside the project, never where it points.
      {(game_ / "models" / "vega" / "pot.png").string(), game_ / "models" / "vega" / "pot.png"},
      {"../private/secret.png", {}},
      {(root_ / "private" / "secret.png").string(), {}},
      {"../secret.png", {}},
      {"../game/models/vega/pot.png", game_ / "models" / "vega" / "pot.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::optional<fs::path> found = find_project_file(c.written, game_);
    if (c.expected.empty()) {
      EXPECT_FALSE(found.has_value()) << *found;
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(fs::absolute(*found).lexically_normal(), c.expected.lexically_normal());
    }
  }
}

}  // namespace
