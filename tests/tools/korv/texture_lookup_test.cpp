// Texture names as real exports write them, found beside the scene file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/korv/texture_lookup.h"

namespace {

namespace fs = std::filesystem;

TEST(TextureLookup, FindsWhatExportsName) {
  // game/models/vega/plant/plant1.ase with textures beside it, in a sibling folder and
  // at the game's root.
  const fs::path root = fs::path(::testing::TempDir()) / "texture_lookup";
  fs::remove_all(root);
  const fs::path scene_folder = root / "game" / "models" / "vega" / "plant";
  fs::create_directories(scene_folder);
  fs::create_directories(root / "game" / "Textures" / "Shared");
  fs::create_directories(scene_folder / "maps");
  for (const fs::path& file : {scene_folder / "Leaf1.PNG", scene_folder / "maps" / "bark.tga",
                               root / "game" / "Textures" / "Shared" / "base03a.png",
                               root / "game" / "models" / "vega" / "pot.png"}) {
    std::ofstream(file) << "x";
  }
  fs::create_directories(scene_folder / "folder.png");
  struct Case {
    const char* written;
    fs::path expected;  // empty: not found
  };
  const Case cases[] = {
      {"Leaf1.PNG", scene_folder / "Leaf1.PNG"},
      {"leaf1.png", scene_folder / "Leaf1.PNG"},  // any case
      {"maps\\bark.tga", scene_folder / "maps" / "bark.tga"},  // Windows separators
      {"C:\\Users\\artist\\Desktop\\maps\\BARK.TGA", scene_folder / "maps" / "bark.tga"},
      {"D:/work/leaf1.png", scene_folder / "Leaf1.PNG"},  // by its file name at last
      // Relative to a parent: the game's root names its textures from there.
      {"textures/shared/base03a.png", root / "game" / "Textures" / "Shared" / "base03a.png"},
      {"/models/vega/pot.png", root / "game" / "models" / "vega" / "pot.png"},
      {"..\\pot.png", root / "game" / "models" / "vega" / "pot.png"},
      {"./maps/./bark.tga", scene_folder / "maps" / "bark.tga"},
      {"missing.tga", {}},
      {"None", {}},
      {"", {}},
      {"C:\\", {}},
      {"folder.png", {}},  // a folder is no texture
      {"maps/..", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::optional<fs::path> found = find_texture(c.written, scene_folder);
    if (c.expected.empty()) {
      EXPECT_FALSE(found.has_value()) << *found;
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_TRUE(fs::equivalent(*found, c.expected)) << *found;
    }
  }
  fs::remove_all(root);
}

}  // namespace
