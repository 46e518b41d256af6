// korv classes as users run it, with the modules the build puts beside korv: what it
// says of a few classes' parameters, its JSON form, an unknown class name, and that
// docs/reference.md is what the built classes say.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test its own working folder: the caught output is kept there while korv runs.
e2e::ProcessResultC korv(const std::vector<std::string>& arguments) {
  // gtest returns null here outside a running test, so this helper has to be called from a test
  // body or something it calls.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps two runs of the same test apart. Calls within one test share the path,
  // which works because each call removes the folder before it returns.
  const fs::path folder = fs::path(testing::TempDir()) /
                          ("korv_classes_" + std::string(test->name()) + "_" + std::to_string(getpid()));
  fs::create_directories(folder);
  e2e::ProcessResultC ran = e2e::run_process(folder, KORV_BIN_DIR "/korv", arguments, e2e::headless_env());
  fs::remove_all(folder);
  return ran;
}

// Parsing with exceptions off turns bad output into a discarded value, which the second check
// reports along with the text. The checks are EXPECT because ASSERT cannot be used in a function
// that returns a value, so a caller still gets a result after a failure and must check its shape
// before indexing.
json classes_json(const std::vector<std::string>& arguments) {
  const e2e::ProcessResultC run = korv(arguments);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  json parsed = json::parse(run.out, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << run.out;
  return parsed;
}

// The parameter's entry, or null when the class lists no such parameter.
json find_parameter(const json& klass, const std::string& gizmo, const std::string& name) {
  // Reading an absent key through a const json is undefined, so the key is tested first. The
  // nullptr returned here and at the end becomes JSON null, which callers tell from a found entry
  // with is_object().
  if (!klass.contains("gizmos")) {
    return nullptr;
  }
  for (const json& g : klass["gizmos"]) {
    if (g["name"] == gizmo) {
      for (const json& p : g["params"]) {
        if (p["name"] == name) {
          return p;
        }
      }
    }
  }
  return nullptr;
}

// The page must match the output byte for byte. Comparing inside EXPECT_TRUE keeps a failure down
// to the instruction below, where EXPECT_EQ would print both whole texts.
TEST(KorvClasses, ReferencePageIsWhatTheBuiltClassesSay) {
  const e2e::ProcessResultC run = korv({"classes", "--markdown"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::ifstream in(KORV_SOURCE_DIR "/docs/reference.md", std::ios::binary);
  ASSERT_TRUE(in) << "docs/reference.md is missing";
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_TRUE(stored.str() == run.out)
      << "docs/reference.md differs from the classes: run "
         "`build/bin/korv classes --markdown > docs/reference.md` and commit it";
}

TEST(KorvClasses, ParametersAreTheClassesOwn) {
  struct Case {
    const char* klass;
    const char* gizmo;
    const char* parameter;
    const char* type;
    // Braces give a JSON array, so {320, 200} is compared as [320, 200]; nullptr gives JSON null,
    // as for a file parameter with no default.
    json default_value;
    json min;  // null: no range
    json max;
    bool animatable;
    // The default as text. For an int with labels it is the quoted label, not the number: Mode has
    // the default 0 and is written "VA Wireframe (colored)" with its quotes.
    const char* written;
  };
  const Case cases[] = {
      {"WZR Player", "Transform", "Position", "vector2", {0, 0}, nullptr, nullptr, true, "[0, 0]"},
      {"WZR Player", "Attributes", "Size", "vector2", {320, 200}, nullptr, nullptr, true, "[320, 200]"},
      {"WZR Player", "Attributes", "FPS", "int", 10, nullptr, nullptr, false, "10"},
      {"WZR Player", "Attributes", "Mode", "int", 0, 0, 8, true, "\"VA Wireframe (colored)\""},
      {"WZR Player", "Render", "Depth Value", "float", 1, 0, 1, true, "1"},
      {"X-Image", "Color", "Opacity", "float", 1, 0, 1, true, "1"},
      {"X-Image", "Transform", "Pivot", "vector2", {0.5, 0.5}, nullptr, nullptr, true, "[0.5, 0.5]"},
      {"Scene Effect", "Attributes", "Clear Layout", "int", 1, 0, 1, true, "\"On\""},
      {"Scene Effect", "Attributes", "Scene", "file", nullptr, nullptr, nullptr, true, "null"},
  };
  for (const Case& c : cases) {
    // Names the case in each failure below, including those raised inside classes_json.
    SCOPED_TRACE(std::string(c.klass) + " " + c.gizmo + "." + c.parameter);
    const json listed = classes_json({"classes", c.klass, "--json"});
    // Guards the [0] on the next line, and shows that a class name given as an argument narrows
    // the list to one entry.
    ASSERT_EQ(listed["classes"].size(), 1u);
    const json found = find_parameter(listed["classes"][0], c.gizmo, c.parameter);
    ASSERT_TRUE(found.is_object());
    const json* parameter = &found;
    EXPECT_EQ((*parameter)["type"], c.type);
    // JSON numbers compare by value across integer and floating types, so the expected 1 also
    // matches a float parameter's 1.0.
    EXPECT_EQ((*parameter)["default"], c.default_value);
    EXPECT_EQ((*parameter)["default_written"], c.written);
    EXPECT_EQ((*parameter)["animatable"], c.animatable);
    // A parameter without a range must leave the key out altogether; a "min" that is present but
    // null fails.
    if (c.min.is_null()) {
      EXPECT_FALSE(parameter->contains("min"));
    } else {
      EXPECT_EQ((*parameter)["min"], c.min);
      EXPECT_EQ((*parameter)["max"], c.max);
    }
  }
}

TEST(KorvClasses, JsonListsEveryFamilyWithItsFields) {
  const json listed = classes_json({"classes", "--json"});
  ASSERT_TRUE(listed["classes"].is_array());
  // One entry per class, repeats included, since the check after the loop asks just whether a
  // family occurs.
  std::vector<std::string> families;
  for (const json& klass : listed["classes"]) {
    for (const char* key : {"class", "family", "module", "name", "description"}) {
      EXPECT_TRUE(klass[key].is_string()) << klass.dump();
    }
    EXPECT_TRUE(klass["extensions"].is_array());
    families.push_back(klass["family"]);
    // A class may come without gizmos; its own fields have been checked by now.
    if (!klass.contains("gizmos")) {
      continue;
    }
    for (const json& gizmo : klass["gizmos"]) {
      for (const json& parameter : gizmo["params"]) {
        for (const char* key : {"name", "type", "default_written", "short_form"}) {
          EXPECT_TRUE(parameter[key].is_string()) << parameter.dump();
        }
        EXPECT_TRUE(parameter["animatable"].is_boolean());
        // Presence is all that can be asked, because null is a valid default: the Scene parameter
        // of Scene Effect has one.
        EXPECT_TRUE(parameter.contains("default"));
      }
    }
  }
  for (const char* family : {"effect", "importer", "image importer", "device"}) {
    EXPECT_NE(std::find(families.begin(), families.end(), family), families.end()) << family;
  }
  // The labels of an int parameter, with their values, and the importers' extensions.
  const json png = classes_json({"classes", "PNG Image", "--json"})["classes"][0];
  EXPECT_EQ(png["extensions"], json::array({"png"}));
  EXPECT_EQ(png["module"], "png2.so");
  const json player = classes_json({"classes", "WZR Player", "--json"})["classes"][0];
  const json lighting = find_parameter(player, "Render", "Lighting");
  ASSERT_TRUE(lighting.is_object());
  // Arrays compare element by element, so the order of the labels counts, while the order of keys
  // inside each label does not.
  EXPECT_EQ(lighting["labels"], json::parse(R"([{"value": -1, "name": "N/A"},
      {"value": 0, "name": "Disabled"}, {"value": 1, "name": "Enabled"}])"));
  EXPECT_TRUE(player.contains("note"));
}

TEST(KorvClasses, UnknownNameIsOneLineWithTheClassList) {
  const e2e::ProcessResultC run = korv({"classes", "WZR Plyer"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // Must come before the newline check: with empty text, find gives npos and size() - 1 wraps
  // round to the same value, so that check would pass.
  ASSERT_FALSE(run.err.empty());
  // The first newline is also the last character, which means exactly one line, properly ended.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  // Searching backwards from position 0 can match just at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(run.err.rfind("korv classes: no class \"WZR Plyer\" (there are: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("\"WZR Player\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\"Scene Effect\""), std::string::npos) << run.err;
}

}  // namespace
