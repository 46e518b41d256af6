// What korv build decides for a project's scene files: which ones the converter runs
// for, where the converted text goes, how texture names are mapped and rewritten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/korv/scene_conversion.h"

namespace {

namespace fs = std::filesystem;
using namespace project_build;

// Without a "form" member the extension alone decides, in any letter case. With one, the extension
// no longer counts: "plain" converts even ship.wzr and the otherwise unknown ship.scene, and "Wzr"
// leaves ship.ase unconverted. The member's value ignores case too.
TEST(SceneConversion, TheFormMemberOverridesTheExtension) {
  struct CaseC {
    const char* entry;
    const char* file;
    bool convert;
  };
  const CaseC cases[] = {
      {R"({})", "ship.ase", true},
      {R"({})", "SHIP.ASE", true},
      {R"({})", "ship.fbx", true},
      {R"({})", "ship.wzr", false},
      {R"({})", "ship.Wzr", false},
      {R"({})", "logo.png", false},
      {R"({"form": "plain"})", "ship.wzr", true},
      {R"({"form": "PLAIN"})", "ship.scene", true},
      {R"({"form": "Wzr"})", "ship.ase", false},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + c.file);
    const SceneConversionC conversion = read_scene_conversion(Json::parse(c.entry), c.file, "$.files[0]");
    EXPECT_EQ(conversion.convert, c.convert);
  }
}

// Every extension assimp has a reader for is converted, also those that are no list's
// usual suspects; WZR text never is, and pictures, music and names without an extension
// are left to their importers.
TEST(SceneConversion, EveryFormatAssimpReadsIsConvertedByExtension) {
  const struct {
    const char* file;
    bool convert;
  } cases[] = {
      {"ship.ask", true},   {"ship.glb", true},  {"ship.GLTF", true}, {"ship.FBX", true},
      {"ship.obj", true},   {"ship.dae", true},  {"ship.zae", true},  {"ship.amf", true},
      {"ship.x3d", true},   {"ship.dxf", true},  {"ship.md2", true},  {"ship.ifc", true},
      {"ship.wzr", false},  {"logo.png", false}, {"logo.jpg", false}, {"logo.tga", false},
      {"tune.mp3", false},  {"ship", false},     {"ship.", false},    {"ship.json", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Asked both ways, so the bare extension check and the reading of an entry without members
    // cannot drift apart.
    EXPECT_EQ(converter_reads(c.file), c.convert);
    EXPECT_EQ(read_scene_conversion(Json::parse("{}"), c.file, "$.files[0]").convert, c.convert);
  }
  // Scene members are taken for such a file as for any converted one.
  EXPECT_NO_THROW(read_scene_conversion(Json::parse(R"({"fill": {"camera": false}})"), "ship.zae", "$.files[0]"));
}

// One good entry is read in full, then each bad one must throw a ProjectErrorC whose path points
// at the member at fault.
TEST(SceneConversion, MembersAreReadAndMistakesNamed) {
  const SceneConversionC conversion = read_scene_conversion(
      Json::parse(R"({"fill": {"camera": false, "colours": false}, "animation": 2,
                      "textures": {"wood.png": "pictures/oak.png", "metal": "steel"}})"),
      "ship.ase", "$.files[3]");
  // Only camera and colours are switched off in the entry; light and materials are not named there
  // and stay on.
  EXPECT_FALSE(conversion.options.fill.camera);
  EXPECT_TRUE(conversion.options.fill.light);
  EXPECT_FALSE(conversion.options.fill.colours);
  EXPECT_TRUE(conversion.options.fill.materials);
  // The JSON number 2 arrives as text.
  EXPECT_EQ(conversion.options.animation, "2");
  ASSERT_EQ(conversion.textures.size(), 2u);
  // Mappings keep the order of the entry: sorted by name, "metal" would come before "wood.png" and
  // sit at index 0.
  EXPECT_EQ(conversion.textures[1].scene_name, "metal");
  EXPECT_EQ(conversion.textures[1].picture, "steel");
  EXPECT_EQ(conversion.textures[1].path, "$.files[3].textures.metal");

  // The last row has a well-formed "textures" member, but ship.wzr is not converted, so the error
  // names the whole entry.
  const struct {
    const char* entry;
    const char* file;
    const char* path;
  } mistakes[] = {
      {R"({"form": "flat"})", "ship.ase", "$.files[0].form"},
      {R"({"form": 1})", "ship.ase", "$.files[0].form"},
      {R"({"fill": {"fog": true}})", "ship.ase", "$.files[0].fill.fog"},
      {R"({"fill": {"light": 0}})", "ship.ase", "$.files[0].fill.light"},
      {R"({"fill": [false]})", "ship.ase", "$.files[0].fill"},
      {R"({"animation": -1})", "ship.ase", "$.files[0].animation"},
      {R"({"textures": {"a": 3}})", "ship.ase", "$.files[0].textures.a"},
      {R"({"textures": {"a": "b"}})", "ship.wzr", "$.files[0]"},
  };
  for (const auto& m : mistakes) {
    SCOPED_TRACE(m.entry);
    try {
      read_scene_conversion(Json::parse(m.entry), m.file, "$.files[0]");
      // Reached only when nothing was thrown; without it an accepted mistake would pass unnoticed.
      ADD_FAILURE() << "taken";
    } catch (const ProjectErrorC& error) {
      EXPECT_EQ(error.path, m.path) << error.message;
    }
  }
}

// The folder below the project is kept and ".wzr" is appended, not swapped in, so ship.ase and
// ship.fbx in one folder get different converted files.
TEST(SceneConversion, ConvertedFilesGoUnderTheProjectsConvertedFolder) {
  EXPECT_EQ(converted_path("project", "project/scenes/ship.ase"), fs::path("project/converted/scenes/ship.ase.wzr"));
  // Paths compare element by element, so a result of "./converted/ship.ase.wzr" would fail here.
  EXPECT_EQ(converted_path(".", "ship.ase"), fs::path("converted/ship.ase.wzr"));
  // A file found outside the project's folder keeps only its name.
  EXPECT_EQ(converted_path("project", "elsewhere/ship.ase"), fs::path("project/converted/ship.ase.wzr"));
}

// "wood.png" skips the earlier "Wood.png" because an exact match goes first; "WOOD.PNG" has none
// and takes the first that matches ignoring case. "C:\art\wood.png" is cut to its file name, which
// again takes the first match in any case, hence "a". Only the written name is cut: "metal" does
// not find "maps/metal".
TEST(SceneConversion, TextureNamesAreMappedExactlyThenIgnoringCaseThenByFileName) {
  const std::vector<TextureMappingC> textures = {
      {"Wood.png", "a", "$.a"}, {"wood.png", "b", "$.b"}, {"maps/metal", "c", "$.c"}};
  const struct {
    const char* written;
    const char* picture;  // null: none
  } cases[] = {
      {"wood.png", "b"},
      {"WOOD.PNG", "a"},
      {"C:\\art\\wood.png", "a"},
      {"MAPS/METAL", "c"},
      {"metal", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const TextureMappingC* mapping = mapping_for(textures, c.written);
    if (c.picture == nullptr) {
      EXPECT_EQ(mapping, nullptr);
    } else {
      // Stops the test before the next line would dereference null.
      ASSERT_NE(mapping, nullptr);
      EXPECT_EQ(mapping->picture, c.picture);
    }
  }
}

// A name counts only after the whole word *BITMAP, blank space and a closed pair of quotes. All
// else, including tabs and mixed line ends, must come through unchanged, and the last line needs
// no line end.
TEST(SceneConversion, OnlyBitmapNamesAreRewritten) {
  const std::string text =
      "*MATERIAL 0 {\r\n"
      "\t\t*BITMAP \"C:\\maps\\wood.png\"\r\n"
      "\t\t*BITMAP\t\"keep.png\"\n"
      "\t\t*BITMAP_FILTER \"wood.png\"\n"
      "\t\t*MAP_NAME \"wood.png\"\n"
      "\t\t*BITMAP no quotes\n"
      "\t\t*BITMAP \"unclosed\n"
      "*BITMAP \"wood.png\"";
  std::vector<std::string> asked;
  // The return type is spelled out because the two returns differ in type and could not be
  // deduced. An empty optional leaves the name as written.
  const std::string rewritten = rewrite_texture_names(text, [&](const std::string& written) -> std::optional<std::string> {
    asked.push_back(written);
    if (written.find("wood") != std::string::npos) {
      return "pictures/wood.png";
    }
    return std::nullopt;
  });
  EXPECT_EQ(rewritten,
            "*MATERIAL 0 {\r\n"
            "\t\t*BITMAP \"pictures/wood.png\"\r\n"
            "\t\t*BITMAP\t\"keep.png\"\n"
            "\t\t*BITMAP_FILTER \"wood.png\"\n"
            "\t\t*MAP_NAME \"wood.png\"\n"
            "\t\t*BITMAP no quotes\n"
            "\t\t*BITMAP \"unclosed\n"
            "*BITMAP \"pictures/wood.png\"");
  // Names are asked for in text order, with backslashes untouched; the unquoted and unclosed ones
  // never reach the callback.
  EXPECT_EQ(asked, (std::vector<std::string>{"C:\\maps\\wood.png", "keep.png", "wood.png"}));
}

}  // namespace
