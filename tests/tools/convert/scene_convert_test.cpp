#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scene_model_dump.h"
#include "tools/convert/scene_convert.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"
#include "wzr/text/scene_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(KORV_SOURCE_DIR) / ".." / "shared" / "corpus" / "ase";

// A 4x4 matrix for column vectors in OpenGL's layout, built the way the player issues a
// node's transform (glTranslate, glRotate by the negated angle, glScale), so the
// bounds below are where the player draws.
struct Gl4 {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Gl4 operator*(const Gl4& b) const {
    Gl4 out;
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) {
          sum += m[k * 4 + r] * b.m[c * 4 + k];
        }
        out.m[c * 4 + r] = sum;
      }
    }
    return out;
  }
  Vector3C apply(const Vector3C& p) const {
    return {static_cast<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
            static_cast<float>(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
            static_cast<float>(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
  }
};

Gl4 gl_rotate(const QuatC& q, float sense) {
  Vector3C axis;
  float angle = 0.0f;
  q.to_axis_angle(axis, angle);
  axis = axis.normalize();
  Gl4 r;
  if (axis.length() == 0.0f) {
    return r;
  }
  const double a = -static_cast<double>(sense) * angle;
  const double c = std::cos(a), s = std::sin(a), x = axis.x, y = axis.y, z = axis.z;
  const double rows[3][3] = {{x * x * (1 - c) + c, x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
                             {y * x * (1 - c) + z * s, y * y * (1 - c) + c, y * z * (1 - c) - x * s},
                             {x * z * (1 - c) - y * s, y * z * (1 - c) + x * s, z * z * (1 - c) + c}};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      r.m[col * 4 + row] = rows[row][col];
    }
  }
  return r;
}

Gl4 drawing_transform(const SceneItemC& item) {
  Gl4 t;
  t.m[12] = item.get_position().x;
  t.m[13] = item.get_position().y;
  t.m[14] = item.get_position().z;
  Gl4 s;
  s.m[0] = item.get_scale().x;
  s.m[5] = item.get_scale().y;
  s.m[10] = item.get_scale().z;
  return t * gl_rotate(item.get_rotation(), 1.0f) * gl_rotate(item.get_scale_axis(), 1.0f) * s *
         gl_rotate(item.get_scale_axis(), -1.0f);
}

struct Bounds {
  Vector3C low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
               std::numeric_limits<float>::max()};
  Vector3C high{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                -std::numeric_limits<float>::max()};
  bool empty = true;
  void add(const Vector3C& p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    empty = false;
  }
  float extent() const { return std::max({high.x - low.x, high.y - low.y, high.z - low.z}); }
};

// Each mesh node's bounds by name (the first node of a name): as drawn at scene time
// 0 (the export's frame) when drawn is true, else of the vertices as they are.
std::map<std::string, Bounds> node_bounds(WzrSceneC& scene, bool drawn) {
  std::map<std::string, Bounds> out;
  std::function<void(const SceneObjectList&, const Gl4&)> walk = [&](const SceneObjectList& list,
                                                                     const Gl4& parent) {
    for (const auto& node : list) {
      Gl4 matrix = parent;
      if (node->get_type() == SCENE_TYPE_ITEM) {
        auto& item = static_cast<SceneItemC&>(*node);
        item.evaluate(0, 0);
        if (drawn) {
          matrix = parent * drawing_transform(item);
        }
        const std::int32_t index = item.get_mesh_index();
        if (index > 0 && !out.count(item.get_name())) {
          const MeshC& mesh = *scene.meshes.at(static_cast<std::size_t>(index));
          Bounds& bounds = out[item.get_name()];
          for (std::int32_t v = 0; v < mesh.get_vertex_count(); ++v) {
            bounds.add(matrix.apply(mesh.get_vertex(v)));
          }
        }
      }
      walk(node->get_children(), matrix);
    }
  };
  walk(scene.roots, Gl4());
  return out;
}

std::unique_ptr<WzrSceneC> read_scene(const std::string& text) {
  SceneFileC file;
  EXPECT_TRUE(file.read_text(text, nullptr));
  return file.take_scene();
}

std::unique_ptr<WzrSceneC> read_path(const fs::path& path) {
  SceneFileC file;
  EXPECT_TRUE(file.load_file(path.c_str(), nullptr)) << path;
  return file.take_scene();
}

std::unique_ptr<WzrSceneC> converted(const fs::path& path, SceneFormC form = SceneFormC::by_extension) {
  ConvertOptionsC options;
  options.form = form;
  options.fill = SceneFillC{false, false, false, false};
  ConvertedSceneC out;
  std::string error;
  EXPECT_TRUE(convert_scene_file(path.string(), options, out, error)) << error;
  return read_scene(out.text);
}

std::vector<fs::path> corpus_scenes() {
  std::vector<fs::path> files;
  if (!fs::is_directory(kCorpus)) {
    return files;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && ext != ".py" && ext != ".sh" && ext != ".tsv" && ext != ".txt") {
      SceneFileC probe;
      if (probe.load_file(entry.path().c_str(), nullptr) && probe.holds_scene()) {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void expect_near(const Vector3C& a, const Vector3C& b, float tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Every mesh node of every export is drawn, after conversion, where the export's
// world-space vertices are.
TEST(WzrForm, CorpusNodesDrawnWhereTheExportPutsThem) {
  const std::vector<fs::path> files = corpus_scenes();
  if (files.empty()) {
    GTEST_SKIP() << "no corpus at " << kCorpus;
  }
  int compared = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::unique_ptr<WzrSceneC> plain = read_path(path);
    std::unique_ptr<WzrSceneC> form = converted(path);
    const std::map<std::string, Bounds> expected = node_bounds(*plain, false);
    const std::map<std::string, Bounds> drawn = node_bounds(*form, true);
    // Exports round their numbers to 4 decimals: tracks at the export's frame and the
    // node transforms agree to about that, relative to the scene's size.
    float size = 1.0f;
    for (const auto& [name, bounds] : expected) {
      for (const float v : {bounds.low.x, bounds.low.y, bounds.low.z, bounds.high.x, bounds.high.y,
                            bounds.high.z}) {
        size = std::max(size, std::fabs(v));
      }
    }
    for (const auto& [name, bounds] : expected) {
      if (bounds.empty) {
        continue;
      }
      ASSERT_TRUE(drawn.count(name)) << name;
      const float tolerance = std::max(2e-3f * bounds.extent(), 2e-4f * size);
      expect_near(drawn.at(name).low, bounds.low, tolerance, name);
      expect_near(drawn.at(name).high, bounds.high, tolerance, name);
      ++compared;
    }
  }
  EXPECT_GE(compared, 70);  // the mesh nodes of the 24 readable exports
}

SceneItemC* item_named(WzrSceneC& scene, const std::string& name) {
  return dynamic_cast<SceneItemC*>(find_node_by_name(scene.roots, name));
}

TEST(WzrForm, MotionCaptureIsOneFigure) {
  const fs::path path = kCorpus / "assimp_assimp__test__models__ASE__MotionCaptureROM.ase";
  if (!fs::exists(path)) {
    GTEST_SKIP() << "no corpus";
  }
  std::unique_ptr<WzrSceneC> plain = read_path(path);
  std::unique_ptr<WzrSceneC> form = converted(path);
  // The pelvis is drawn at its *TM_POS: its parent's and its own transforms compose to it.
  SceneItemC* hips = item_named(*form, "Bip01 Becken");
  SceneItemC* root = item_named(*form, "Bip01");
  ASSERT_NE(hips, nullptr);
  ASSERT_NE(root, nullptr);
  hips->evaluate(0, 0);
  root->evaluate(0, 0);
  const Vector3C placed = (drawing_transform(*root) * drawing_transform(*hips)).apply({0, 0, 0});
  expect_near(placed, item_named(*plain, "Bip01 Becken")->get_position(), 1e-3f, "Bip01 Becken");
  // The feet's track starts at their offset from the root (in the root's turned
  // frame), not at a world position; drawn, they stand at their *TM_POS.
  SceneItemC* steps = item_named(*form, "Bip01 Schritte");
  ASSERT_NE(steps, nullptr);
  ASSERT_NE(steps->get_position_track(), nullptr);
  const Vector3C offset = item_named(*plain, "Bip01 Schritte")->get_position() -
                          item_named(*plain, "Bip01")->get_position();
  EXPECT_NEAR(steps->get_position_track()->get_key(0)->value.length(), offset.length(), 2e-3f);
  steps->evaluate(0, 0);
  expect_near((drawing_transform(*root) * drawing_transform(*steps)).apply({0, 0, 0}),
              item_named(*plain, "Bip01 Schritte")->get_position(), 2e-3f, "Bip01 Schritte");
  // The head is drawn at its vertices' height, not that height added to its parents'.
  const Bounds head = node_bounds(*form, true).at("Bip01 Kopf");
  EXPECT_NEAR(head.high.z, node_bounds(*plain, false).at("Bip01 Kopf").high.z, 0.1f);
  EXPECT_LT(head.high.z, 80.0f);
  EXPECT_GT(head.high.z, 50.0f);
}

TEST(WzrForm, VehicleWheelsAtTheHull) {
  const fs::path path =
      kCorpus / "UnvanquishedAssets_map-vega_src.dpkdir__models__mapobjects__vega__vehicle__vehicle.ase";
  if (!fs::exists(path)) {
    GTEST_SKIP() << "no corpus";
  }
  std::unique_ptr<WzrSceneC> form = converted(path);
  const std::map<std::string, Bounds> drawn = node_bounds(*form, true);
  ASSERT_TRUE(drawn.count("Hull"));
  const Bounds& hull = drawn.at("Hull");
  const float margin = 0.25f * hull.extent();
  int wheels = 0;
  for (const auto& [name, bounds] : drawn) {
    if (name.find("Circle") == std::string::npos && name.find("Suspension") == std::string::npos) {
      continue;
    }
    ++wheels;
    const Vector3C centre = (bounds.low + bounds.high) * 0.5f;
    EXPECT_GT(centre.x, hull.low.x - margin) << name;
    EXPECT_LT(centre.x, hull.high.x + margin) << name;
    EXPECT_GT(centre.y, hull.low.y - margin) << name;
    EXPECT_LT(centre.y, hull.high.y + margin) << name;
    EXPECT_GT(centre.z, hull.low.z - margin) << name;
    EXPECT_LT(centre.z, hull.high.z + margin) << name;
  }
  EXPECT_GE(wheels, 4);
}

// A scene in the WZR form converts to itself.
TEST(WzrForm, WzrScenesConvertToThemselves) {
  for (const char* relative : {"content/sample_scene.wzr", "content/kelp4/scenes/reef.wzr"}) {
    const fs::path path = fs::path(KORV_SOURCE_DIR) / relative;
    SCOPED_TRACE(relative);
    std::unique_ptr<WzrSceneC> direct = read_path(path);
    std::unique_ptr<WzrSceneC> through = converted(path);
    const std::string a = wzrtest::dump_scene_model(*direct);
    const std::string b = wzrtest::dump_scene_model(*through);
    EXPECT_TRUE(a == b) << wzrtest::first_difference(a, b);
  }
}

// A camera's turn about its view, given as a rotation track, becomes its roll track; a
// camera without one gets the roll of its transform.
TEST(WzrForm, CameraRotationBecomesRoll) {
  const fs::path path = kCorpus / "assimp_assimp__test__models__ASE__CameraRollAnim.ase";
  if (!fs::exists(path)) {
    GTEST_SKIP() << "no corpus";
  }
  std::unique_ptr<WzrSceneC> plain = read_path(path);
  ASSERT_EQ(plain->cameras.size(), 1u);
  ASSERT_NE(plain->cameras[0]->get_rotation_track(), nullptr);
  std::unique_ptr<WzrSceneC> form = converted(path);
  const FloatTrackC* roll = form->cameras[0]->get_roll_track();
  ASSERT_NE(roll, nullptr);
  ASSERT_EQ(roll->get_key_count(), plain->cameras[0]->get_rotation_track()->get_key_count());
  // At the export's frame the camera stands upright; later it rolls.
  EXPECT_NEAR(roll->evaluate(0), 0.0f, 0.01f);
  float most = 0.0f;
  for (std::int32_t k = 0; k < roll->get_key_count(); ++k) {
    most = std::max(most, std::fabs(roll->get_key(k)->value));
  }
  EXPECT_GT(most, 0.5f);
  // The player looks from the eye to the target with z up, turned by the roll about the
  // view (look_at in the player effect): its up is then the camera's own up.
  CameraC& camera = *form->cameras[0];
  const RotationTrackC& turns = *plain->cameras[0]->get_rotation_track();
  for (std::int32_t k = 0; k < turns.get_key_count(); k += 10) {
    const std::int32_t time = turns.get_key(k)->time;
    camera.evaluate(time, 0);
    Matrix3C own;
    own.set_rot(turns.evaluate(time).normalize());
    const Vector3C f = (camera.get_position() - camera.get_target_position()).normalize();
    const Vector3C side = Vector3C(0, 0, 1).cross(f).normalize();
    const Vector3C level = f.cross(side).normalize();
    const float r = camera.get_roll();
    const Vector3C rolled = level * std::cos(r) + f.cross(level) * std::sin(r);
    EXPECT_GT(rolled.dot(own.m[1].normalize()), 0.99f) << "at " << time;
  }
  // Without a parent the eye and target stay where the export has them.
  expect_near(form->cameras[0]->get_position(), plain->cameras[0]->get_position(), 1e-5f, "eye");
}

// Nodes each listed before its parent stay at the root when read; the conversion puts
// them under their parents, but never deeper than the reader nests a tree.
TEST(WzrForm, OrphansGoUnderTheirParentsWithinTheReadersDepth) {
  std::string text = "*3DSMAX_ASCIIEXPORT 200\n";
  constexpr int kNodes = 1500;
  for (int i = 0; i < kNodes; ++i) {
    text += "*HELPEROBJECT {\n*NODE_NAME \"n" + std::to_string(i) + "\"\n*NODE_PARENT \"n" +
            std::to_string(i + 1) + "\"\n*HELPER_CLASS \"Dummy\"\n*NODE_TM {\n*TM_POS " +
            std::to_string(i) + " 0 0\n*TM_SCALE 1 1 1\n}\n}\n";
  }
  const fs::path path = fs::path(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp") /
                        "orphan_chain.ase";
  std::ofstream(path) << text;
  ASSERT_EQ(read_path(path)->roots.size(), static_cast<std::size_t>(kNodes));
  ConvertOptionsC options;
  ConvertedSceneC out;
  std::string error;
  ASSERT_TRUE(convert_scene_file(path.string(), options, out, error)) << error;
  SceneFileC again;
  ASSERT_TRUE(again.read_text(out.text, nullptr));
  EXPECT_TRUE(again.get_messages().empty()) << again.get_messages().front();
  int nodes = 0;
  int deepest = 0;
  std::function<void(const SceneObjectList&, int)> walk = [&](const SceneObjectList& list, int depth) {
    for (const auto& node : list) {
      ++nodes;
      deepest = std::max(deepest, depth);
      walk(node->get_children(), depth + 1);
    }
  };
  walk(again.get_scene().roots, 1);
  EXPECT_EQ(nodes, kNodes);
  EXPECT_EQ(deepest, kMaxTreeDepth);
  // Drawn, each node is where the export put it: n0 at x = 0 under a thousand parents.
  std::unique_ptr<WzrSceneC> form = read_scene(out.text);
  Gl4 placed;
  std::vector<SceneItemC*> chain;
  for (const SceneObjectC* node = form->roots.front().get(); node != nullptr;
       node = node->get_children().empty() ? nullptr : node->get_children().front().get()) {
    chain.push_back(const_cast<SceneItemC*>(static_cast<const SceneItemC*>(node)));
  }
  for (SceneItemC* item : chain) {
    placed = placed * drawing_transform(*item);
  }
  const float expected = std::stof(chain.back()->get_name().substr(1));
  EXPECT_NEAR(placed.apply({0, 0, 0}).x, expected, 1e-2f);
}

struct BrokenCase {
  const char* what;
  std::string text;  // empty: no file is made, the path names nothing
  std::vector<std::string> error_parts;
};

TEST(SceneConvert, BrokenFilesFailWithOneLine) {
  const fs::path folder = fs::path(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp") /
                          "scene_convert_broken";
  fs::create_directories(folder);
  const std::string node = "*GEOMOBJECT {\n*NODE_NAME \"box\"\n*NODE_TM {\n*TM_POS 1 2 3\n";
  const BrokenCase cases[] = {
      {"a zero scale", node + "*TM_SCALE 0 1 1\n}\n}\n", {"\"box\"", "singular"}},
      {"a parent cycle",
       "*GEOMOBJECT {\n*NODE_NAME \"a\"\n*NODE_PARENT \"b\"\n}\n"
       "*GEOMOBJECT {\n*NODE_NAME \"b\"\n*NODE_PARENT \"a\"\n}\n",
       {"\"a\"", "cycle"}},
      {"a scale that is not a number", node + "*TM_SCALE nan 1 1\n}\n}\n", {"\"box\"", "singular"}},
      {"text that is no scene", "hello\nworld\n", {"no scene"}},
      {"an empty file", "\n", {"no scene"}},
      {"nothing there", "", {"no such file"}},
      {"a folder", "folder", {"not a regular file"}},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder / (std::string(c.what) + ".ase");
    fs::remove_all(path);
    if (c.text == "folder") {
      fs::create_directories(path);
    } else if (!c.text.empty()) {
      std::ofstream(path) << c.text;
    }
    ConvertedSceneC out;
    std::string error;
    EXPECT_FALSE(convert_scene_file(path.string(), ConvertOptionsC(), out, error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    for (const std::string& part : c.error_parts) {
      EXPECT_NE(error.find(part), std::string::npos) << error;
    }
  }
}

}  // namespace
