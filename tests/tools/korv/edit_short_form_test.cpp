// Saving keeps the project text as its maker wrote it: Kelp4's own project, opened and
// saved unchanged, is the same text, and one change in the editor changes only the
// lines of what changed. The saved text builds the document the editor shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "animation/effects/effect_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/params/parameter_base.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "tools/korv/edit_session.h"
#include "tools/korv/edit_short_form.h"

namespace fs = std::filesystem;

namespace {

// Compares project texts line by line to see how far an edit in the session reaches into the saved
// text. The fixture copies the project to a temporary folder, reads its text into original_ and
// then opens the copy offscreen, so the text before any edit stays at hand. The tests edit through
// the session and hold short_form_text() against original_; one of them saves instead and parses
// the file on disk. The number test at the end needs no session.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline gives no extra empty line for a newline that ends the text: "a\n" and "a" both give
  // one line.
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Lines of b that are not at their place in a, after the common head and tail.
std::size_t changed_lines(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = lines_of(a);
  const std::vector<std::string> y = lines_of(b);
  std::size_t head = 0;
  while (head < x.size() && head < y.size() && x[head] == y[head]) ++head;
  std::size_t tail = 0;
  // The tail stops where the head ended, so no line is matched twice. For "x", "x" against "x" the
  // head is 1, nothing of the shorter text is left for the tail, and the result is 2 - 1 - 0 = 1.
  while (tail < x.size() - head && tail < y.size() - head &&
         x[x.size() - 1 - tail] == y[y.size() - 1 - tail]) {
    ++tail;
  }
  // The longer text's middle is counted: one line replaced by three gives 3. Equal lines between
  // two separate changes count as well.
  return std::max(x.size(), y.size()) - head - tail;
}

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Kelp4ShortFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    folder_ = fs::path(testing::TempDir()) / ("edit_short_form_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::copy(fs::path(KORV_SOURCE_DIR) / "content/kelp4", folder_, fs::copy_options::recursive);
    original_ = read_text(folder_ / "kelp4.json");
    EditOptionsC options;
    options.offscreen = true;
    options.with_sound = false;
    options.module_folder = KORV_BIN_DIR;
    options.window_width = 320;
    options.window_height = 240;
    ASSERT_EQ(session_.open((folder_ / "kelp4.json").string(), options), "");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Returns the first match in layer order, or nullptr when no effect has the name.
  EffectBaseC* effect_named(const char* name) {
    SceneC& scene = session_.scene();
    for (u32 l = 0; l < scene.get_layer_count(); ++l) {
      for (u32 e = 0; e < scene.get_layer(l)->get_effect_count(); ++e) {
        if (std::string(scene.get_layer(l)->get_effect(e)->get_name()) == name) {
          return scene.get_layer(l)->get_effect(e);
        }
      }
    }
    return nullptr;
  }

  fs::path folder_;
  std::string original_;
  EditSessionC session_;
};

TEST_F(Kelp4ShortFormTest, UnchangedIsTheSameText) {
  EXPECT_EQ(changed_lines(original_, session_.short_form_text()), 0u);
}

TEST_F(Kelp4ShortFormTest, OneChangeChangesAFewLines) {
  EffectBaseC* logo = effect_named("glowing logo");
  ASSERT_NE(logo, nullptr);
  session_.select_effect(logo);
  // Times count 1024 to a beat, so this is beat 130.
  session_.seek(130 * 1024);
  ParameterBaseC* rotation = nullptr;
  for (std::int32_t g = 0; g < logo->get_gizmo_count(); ++g) {
    for (std::int32_t p = 0; p < logo->get_gizmo(g)->get_parameter_count(); ++p) {
      if (std::string(logo->get_gizmo(g)->get_parameter(p)->get_name()) == "Rotation") {
        // The loops run on after a match, so the last parameter of this name would win.
        rotation = logo->get_gizmo(g)->get_parameter(p);
      }
    }
  }
  ASSERT_NE(rotation, nullptr);
  // Starting from the value read keeps its other fields as they are; just the first number is
  // replaced.
  EditValueC value = read_value(rotation, 0);
  value.numbers[0] = 12.5f;
  ASSERT_TRUE(session_.set_value(rotation, value));
  const std::string changed = session_.short_form_text();
  EXPECT_GE(changed_lines(original_, changed), 1u);
  EXPECT_LE(changed_lines(original_, changed), 3u);
  EXPECT_NE(changed.find("\"Rotation\": 12.5"), std::string::npos);

  // Taken back, the text is as written again.
  ASSERT_TRUE(session_.undo());
  EXPECT_EQ(changed_lines(original_, session_.short_form_text()), 0u);
}

TEST_F(Kelp4ShortFormTest, RemovedLayerAndAddedLabelAreWritten) {
  // Taken before the removal, since the saved text is checked for one layer fewer.
  const u32 layers = session_.scene().get_layer_count();
  ASSERT_TRUE(session_.remove_layer(0));
  ASSERT_TRUE(session_.add_label("half", 83 * 1024));
  ASSERT_EQ(session_.save(), "") << session_.status();
  const project_build::Json saved = project_build::parse_project_text(read_text(folder_ / "kelp4.json"));
  EXPECT_EQ(saved["layers"].size(), layers - 1);
  // 83 * 1024 is a whole number of beats and is written as such.
  EXPECT_EQ(saved["labels"]["half"], "83b");
  EXPECT_TRUE(fs::is_regular_file(folder_ / "kelp4.dmo"));
}

TEST_F(Kelp4ShortFormTest, RenamedLayerAndEffectChangeTheirLines) {
  EffectBaseC* logo = effect_named("glowing logo");
  ASSERT_NE(logo, nullptr);
  std::int32_t layer = -1;
  // layer_of also writes the layer's index, which rename_layer needs.
  ASSERT_NE(session_.layer_of(logo, &layer), nullptr);
  ASSERT_TRUE(session_.rename_effect(logo, "bright logo"));
  ASSERT_TRUE(session_.rename_layer(layer, "the logo"));
  const std::string changed = session_.short_form_text();
  // Two lines differ, the names' own, and nothing moved.
  const std::vector<std::string> before = lines_of(original_);
  const std::vector<std::string> after = lines_of(changed);
  ASSERT_EQ(before.size(), after.size());
  // Counted place by place, because changed_lines would include the unchanged lines between the
  // two names. This needs texts of equal length, asserted above.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    differing += before[i] != after[i] ? 1 : 0;
  }
  EXPECT_EQ(differing, 2u);
  EXPECT_NE(changed.find("\"name\": \"bright logo\""), std::string::npos);
  EXPECT_NE(changed.find("\"name\": \"the logo\""), std::string::npos);
  // Each rename is a step of its own, so two undos are needed.
  ASSERT_TRUE(session_.undo());
  ASSERT_TRUE(session_.undo());
  EXPECT_EQ(changed_lines(original_, session_.short_form_text()), 0u);
}

TEST(ShortFormNumbers, FewestDigits) {
  EXPECT_EQ(number_json(320.0f).dump(), "320");
  // 0.1f widened to double would print as 0.10000000149011612; the number must be written with
  // just the digits that give the same float back.
  EXPECT_EQ(number_json(0.1f).dump(), "0.1");
  EXPECT_EQ(number_json(-0.15625f).dump(), "-0.15625");
  EXPECT_EQ(number_json(1e-7f).dump(), "1e-07");
}

}  // namespace
