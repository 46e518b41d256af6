// The image modules as the programs load them: korv image on real files, a document
// with a PNG, a JPEG and two X-Image layers read by korv dump and korv eval (names of
// the new classes' parameters), drawn by korv render, played by demo /sa beside the
// five real modules, and played again from a player korv pack made; a scene file's
// textures read by the importers and drawn by korv view.
#include <png.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <random>

#include "animation/gizmos/param_list_gizmo.h"
#include "animation/keys/time_segment.h"
#include "animation/params/vector2_param.h"
#include "engine/document/document.h"
#include "engine/document/document_writer.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "engine/files/file_list.h"
#include "engine/registry/module_list.h"
#include "gldevice/opengl_device_desc.h"
#include "modules/image_common/image_file_importer.h"
#include "modules/img/x_image_effect.h"
#include "modules/jp2/jpg_format.h"
#include "modules/png2/png_decoder.h"
#include "tests/support/process_run.h"
#include "tests/modules/image_test_files.h"
#include "tests/support/scene_text.h"

namespace {

using namespace imagetest;
using e2e::ProcessResultC;
using nlohmann::json;

const fs::path kBin = KORV_BIN_DIR;

ProcessResultC korv(const fs::path& folder, std::vector<std::string> arguments) {
  return e2e::run_process(folder, (kBin / "korv").string(), arguments, e2e::headless_env());
}

// 2 x 2: top row opaque red, bottom row opaque green.
std::vector<std::uint8_t> red_over_green_png() {
  const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  return rgba_png(2, 2, pixels);
}

XImageEffectC* new_layer(SceneC* scene, FileHandleC* file, Vector2C position, Vector2C size) {
  auto* effect = new XImageEffectC();
  effect->get_time_segment()->add_key(0);
  effect->get_time_segment()->add_key(100000);
  effect->set_default_file(0, file);
  auto* transform = static_cast<ParamListGizmoC*>(effect->get_gizmo(XIMAGE_TRANSFORM));
  static_cast<Vector2ParamC*>(transform->find_parameter(XIMAGE_POSITION))->set_val(0, position);
  static_cast<Vector2ParamC*>(transform->find_parameter(XIMAGE_SIZE))->set_val(0, size);
  LayerC* layer = LayerC::create_new(scene);
  layer->get_time_segment()->add_key(0);
  layer->get_time_segment()->add_key(100000);
  layer->add_effect(effect);
  scene->add_layer(layer);
  return effect;
}

// A 640 x 480 document, blue, half a second long: the left half shows the PNG, the
// right half a real JPEG.
std::vector<std::uint8_t> image_document() {
  DocumentC document;
  document.get_device_list()->add_device(
      static_cast<DeviceObjectC*>(opengl_device_class_desc()->create()));
  SceneC* scene = document.get_scene();
  scene->set_layout_size(640, 480);
  scene->set_background_colour(0, 0, 1, 1);
  scene->set_length(1024);
  auto* png = new ImageFileImporterC(kPngImageFormat);
  EXPECT_TRUE(png->load_bytes("red_over_green.png", red_over_green_png()));
  FileHandleC* png_file = document.get_file_list()->add_file(png, 0);
  auto* jpeg = new ImageFileImporterC(kJpgImageFormat);
  EXPECT_TRUE(jpeg->load_file((kCorpus / "jpeg" / "pil_hopper.jpg").c_str(), nullptr));
  FileHandleC* jpeg_file = document.get_file_list()->add_file(jpeg, 0);
  new_layer(scene, png_file, Vector2C(160, 240), Vector2C(320, 480));
  new_layer(scene, jpeg_file, Vector2C(480, 240), Vector2C(320, 480));
  return write_document_to_memory(document);
}

class ImageModules : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch_folder("image_modules_" + std::string(
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  fs::path folder_;
};

TEST_F(ImageModules, KorvImageDescribesRealFilesOrSaysWhyNot) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    fs::path file;
    int exit_code;
    const char* json;  // the whole answer, or the error line
  };
  const Case cases[] = {
      {kCorpus / "png" / "basn4a08.png", 0,
       R"({"width": 32, "height": 32, "channels": 2, "bit_depth": 8, "format": "png"})"},
      {kCorpus / "jpeg" / "ljt_testimgint.jpg", 0,
       R"({"width": 227, "height": 149, "channels": 3, "bit_depth": 8, "format": "jpeg"})"},
      {kCorpus / "jp2" / "pil_16bit.cropped.j2k", 0,
       R"({"width": 64, "height": 64, "channels": 1, "bit_depth": 16, "format": "j2k"})"},
      {kCorpus / "png" / "xhdn0g08.png", 1, "PNG: IHDR: CRC error"},
      {kCorpus / "jp2" / "pil_zero_height.j2k", 1, "the JPEG 2000 header does not read"},
      {kCorpus / "jpeg" / "pil_truncated_jpeg.jpg", 1, "the JPEG data ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const ProcessResultC result = korv(folder_, {"image", c.file.string(), "--json"});
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    if (c.exit_code == 0) {
      EXPECT_EQ(json::parse(result.out), json::parse(c.json));
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(e2e::text_lines(result.err).size(), 1u) << result.err;
      EXPECT_EQ(result.err.rfind("korv image: " + c.file.string() + ": " + c.json, 0), 0u)
          << result.err;
    }
  }
  // A JPEG under a PNG name is still read, by the JPEG importer.
  fs::copy_file(kCorpus / "jpeg" / "pil_hopper.jpg", folder_ / "hopper.png");
  const ProcessResultC renamed = korv(folder_, {"image", (folder_ / "hopper.png").string()});
  EXPECT_EQ(renamed.exit_code, 0) << renamed.err;
  EXPECT_NE(renamed.out.find("jpeg, 128 x 128, 3 channels, 8 bits (JPG Image)"), std::string::npos)
      << renamed.out;
}

TEST_F(ImageModules, DumpEvalAndRenderADocumentWithImages) {
  SKIP_WITHOUT_CORPUS();
  write_bytes(folder_ / "images.korv", image_document());
  const std::string doc = (folder_ / "images.korv").string();

  const ProcessResultC dump = korv(folder_, {"dump", doc, "--json"});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  const json dumped = json::parse(dump.out);
  EXPECT_EQ(dumped["errors"], json::array());
  ASSERT_EQ(dumped["files"].size(), 2u);
  EXPECT_EQ(dumped["files"][0]["class_name"], "PNG Image");
  EXPECT_EQ(dumped["files"][0]["info"], "png, 2 x 2, 4 channels, 8 bits");
  EXPECT_EQ(dumped["files"][1]["class_name"], "JPG Image");
  for (const json& entry : dumped["classes"]) {
    EXPECT_TRUE(entry["registered"].get<bool>()) << entry.dump();
  }

  const ProcessResultC eval = korv(folder_, {"eval", doc, "--at", "0"});
  ASSERT_EQ(eval.exit_code, 0) << eval.err;
  const json evaluated = json::parse(eval.out);
  ASSERT_EQ(evaluated.size(), 2u);
  const json& layer = evaluated[0];
  EXPECT_EQ(layer["class"], "X-Image");
  std::vector<std::string> names;
  for (const json& gizmo : layer["gizmos"]) {
    for (const json& param : gizmo["params"]) {
      names.push_back(gizmo["name"].get<std::string>() + "/" + param["name"].get<std::string>());
    }
  }
  const std::vector<std::string> expected = {
      "Transform/Position", "Transform/Size",   "Transform/Scale",   "Transform/Rotation",
      "Transform/Pivot",    "Image/Image",      "Image/Fit",         "Image/Wrap",
      "Image/Filter",       "Image/UV Offset",  "Image/UV Scale",    "Color/Tint",
      "Color/Opacity",      "Color/Blend"};
  EXPECT_EQ(names, expected);

  const fs::path frames = folder_ / "frames";
  const ProcessResultC render = korv(folder_, {"render", doc, "--out", frames.string(), "--frames", "0"});
  ASSERT_EQ(render.exit_code, 0) << render.err;
  DecodedImageC frame;
  std::string error;
  const std::vector<std::uint8_t> bytes = read_bytes(frames / "frame_000000.png");
  ASSERT_TRUE(decode_png(bytes, frame, error)) << error;
  ASSERT_EQ(frame.width, 640u);
  auto at = [&](unsigned x, unsigned y_from_top) {
    const std::uint8_t* p = frame.pixels.data() + frame.row_bytes() * y_from_top + x * frame.channels;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Texel centres of the magnified PNG (linear filtering rounds within a step or two).
  auto near = [](const std::vector<int>& got, const std::vector<int>& want) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(got[c] - want[c]) > 2) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(near(at(80, 120), {255, 0, 0}));   // the PNG's red top-left
  EXPECT_TRUE(near(at(240, 120), {0, 0, 0}));    // its black top-right
  EXPECT_TRUE(near(at(160, 360), {0, 255, 0}));  // its green bottom
  const std::vector<int> hopper = at(480, 240);            // the JPEG, not the blue below
  EXPECT_FALSE(hopper[0] == 0 && hopper[1] == 0 && hopper[2] == 255);
}

TEST_F(ImageModules, DemoPlaysWithTheFiveRealModulesFromFilesAndPacked) {
  SKIP_WITHOUT_CORPUS();
  const fs::path files = folder_ / "files";
  fs::create_directories(files / "plugins");
  fs::copy_file(kBin / "demo", files / "demo");
  for (const char* module : kAllModuleNames) {
    fs::copy_file(kBin / module, files / module);
  }
  write_bytes(files / "demo.dmo", image_document());
  fs::copy_file(fs::path(KORV_SOURCE_DIR) / "tests/fixtures/sound/chirp_1500ms.mp3",
                files / "music.mp3");
  const ProcessResultC from_files =
      e2e::run_process(files, (files / "demo").string(), {"/sa"}, e2e::headless_env());
  EXPECT_EQ(from_files.exit_code, 0) << from_files.err;
  EXPECT_EQ(from_files.err, "");

  const fs::path packed = folder_ / "packed";
  fs::create_directories(packed);
  const ProcessResultC pack = korv(files, {"pack", "--player", (files / "demo").string(), "--doc",
                                           (files / "demo.dmo").string(), "--music",
                                           (files / "music.mp3").string(), "--modules",
                                           files.string(), "-o", (packed / "demo").string()});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  // Nothing beside the packed player: the modules are mapped from its bundle.
  const ProcessResultC played =
      e2e::run_process(packed, (packed / "demo").string(), {}, e2e::headless_env());
  EXPECT_EQ(played.exit_code, 0) << played.err;
  EXPECT_EQ(played.err, "");
}

// A quad facing the camera whose material's texture is a PNG beside the scene file, and
// another whose texture is a real JPEG named by its full path on another machine, found
// by its last folders inside the scene's folder: both drawn textured and upright
// (texture coordinate v = 0 at the bottom of the picture).
TEST_F(ImageModules, KorvViewDrawsASceneWithTextures) {
  SKIP_WITHOUT_CORPUS();
  write_bytes(folder_ / "red_over_green.png", red_over_green_png());
  using namespace wzrtest;
  MaterialText png_material;
  png_material.diffuse = {1, 1, 1};
  png_material.ambient = {1, 1, 1};
  png_material.bitmap = "C:\\maps\\red_over_green.png";  // found beside the scene by its name
  MaterialText jpeg_material = png_material;
  fs::create_directories(folder_ / "jpeg");
  fs::copy_file(kCorpus / "jpeg" / "pil_hopper.jpg", folder_ / "jpeg" / "pil_hopper.jpg",
                fs::copy_options::overwrite_existing);
  jpeg_material.bitmap = "/home/artist/corpus/img/jpeg/pil_hopper.jpg";
  QuadText left;
  left.name = "Left";
  left.x = -1.1f;
  left.texture_vertices = true;
  QuadText right = left;
  right.name = "Right";
  right.x = 1.1f;
  right.material = 1;
  const std::string scene = header() + materials({png_material, jpeg_material}) +
                            camera("Camera", 0, -6, 0, 0, 0, 0, 0.1f, 100.0f, 1.2f) +
                            light("Lamp", 0, -3, 0) + quad(left) +
                            quad(right);
  {
    std::ofstream out(folder_ / "textured.wzr");
    out << scene;
  }
  const fs::path frames = folder_ / "frames";
  const ProcessResultC view =
      korv(folder_, {"view", (folder_ / "textured.wzr").string(), "--mode", "8", "--render",
                     frames.string(), "--frames", "0"});
  ASSERT_EQ(view.exit_code, 0) << view.err;
  EXPECT_EQ(view.err.find("texture"), std::string::npos) << view.err;
  DecodedImageC frame;
  std::string error;
  ASSERT_TRUE(decode_png(read_bytes(frames / "frame_000000.png"), frame, error)) << error;
  auto at = [&](unsigned x, unsigned y_from_top) {
    const std::uint8_t* p = frame.pixels.data() + frame.row_bytes() * y_from_top + x * frame.channels;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Find the left quad's red top and green bottom along a column through it.
  bool red_above_green = false;
  int first_red = -1;
  const unsigned column = frame.width / 4 + 20;
  for (unsigned y = 0; y < frame.height; ++y) {
    const std::vector<int> p = at(column, y);
    if (first_red < 0 && p[0] > 100 && p[0] > 3 * (p[1] + p[2])) {
      first_red = static_cast<int>(y);
    }
    if (first_red >= 0 && p[1] > 100 && p[1] > 3 * (p[0] + p[2])) {
      red_above_green = true;
      break;
    }
  }
  EXPECT_TRUE(red_above_green) << "no red over green down column " << column;
  // The right quad shows the photograph: many colours, not one flat material colour.
  std::vector<std::vector<int>> seen;
  for (unsigned y = frame.height / 3; y < 2 * frame.height / 3; y += 7) {
    const std::vector<int> p = at(3 * frame.width / 4, y);
    if (std::find(seen.begin(), seen.end(), p) == seen.end()) {
      seen.push_back(p);
    }
  }
  EXPECT_GT(seen.size(), 5u);
}

}  // namespace
