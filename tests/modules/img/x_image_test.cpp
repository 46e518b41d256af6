// The X-Image effect on real pixels, headless: a small PNG with an opaque red top half
// and a half-transparent green bottom half drawn over a blue layout with each blend
// mode and opacity; placement (pivot, rotation, aspect, tiling); a real JPEG's mean
// colour; a nested scene's texture; and the effect's record.
#include <png.h>
#include "platform/opengl_functions.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "animation/device/device_list.h"
#include "animation/gizmos/param_list_gizmo.h"
#include "animation/params/color_param.h"
#include "animation/params/float_param.h"
#include "animation/time/time_base.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/document/document_access.h"
#include "modules/image_common/image_file_importer.h"
#include "modules/img/x_image_effect.h"
#include "modules/jp2/jpg_format.h"
#include "modules/png2/png_decoder.h"
#include "scenes/importers/scene_buffer_pool.h"
#include "tests/support/gl_test_support.h"
#include "tests/modules/image_test_files.h"
#include "tests/support/scene_test_support.h"

namespace {

using gltest::Rgba;
using namespace scenes_test;

// SetUp gives the window the same 640 x 480 size, so one layout unit is one frame pixel and probe
// coordinates can be read as layout positions. y grows upwards: with the picture centred on y 240,
// a probe at y 300 lands in its top half.
const Box2C kLayout(Vector2C(0, 0), Vector2C(640, 480));

// 2 x 2 pixels, top row opaque red, bottom row green at alpha 128.
std::vector<std::uint8_t> two_tone_png() {
  const std::uint8_t pixels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 128, 0, 255, 0, 128};
  return imagetest::rgba_png(2, 2, pixels);
}

// Both casts are unchecked. The caller has to pass the index of a parameter-list gizmo and name as
// T the class the parameter with that id really has.
template <typename T>
T* xparam(XImageEffectC* effect, i32 gizmo, i32 id) {
  return static_cast<T*>(
      static_cast<ParamListGizmoC*>(effect->get_gizmo(gizmo))->find_parameter(id));
}

void set_vector(XImageEffectC* effect, i32 gizmo, i32 id, Vector2C value) {
  xparam<Vector2ParamC>(effect, gizmo, id)->set_val(0, value);
}
// IntParamC takes its value through a pointer, unlike the vector and float setters. It points at
// this function's own argument, which lives only until the call returns.
void set_choice(XImageEffectC* effect, i32 gizmo, i32 id, i32 value) {
  xparam<IntParamC>(effect, gizmo, id)->set_val(0, &value);
}
void set_float(XImageEffectC* effect, i32 gizmo, i32 id, float value) {
  xparam<FloatParamC>(effect, gizmo, id)->set_val(0, value);
}

// Compares red, green and blue only, so the alpha in an expected colour has no effect. The
// tolerance absorbs rounding such as 127.5 becoming 127 or 128.
bool near(const Rgba& got, const Rgba& want, int tolerance = 3) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int{got[c]} - int{want[c]}) > tolerance) {
      return false;
    }
  }
  return true;
}

// A macro rather than a function, so that a failure is reported at the line of the probe. It uses
// EXPECT, so the remaining probes of a case still run after a miss. The x, y and want arguments
// are expanded more than once and should have no side effects.
#define EXPECT_PIXEL(frame, x, y, want)                                             \
  do {                                                                              \
    const Rgba got_ = gltest::pixel_at(frame, x, y);                                \
    EXPECT_TRUE(near(got_, want)) << "(" << (x) << ", " << (y) << ") is "           \
                                  << gltest::describe(got_) << ", not "             \
                                  << gltest::describe(want);                        \
  } while (false)

// Holds the scene, the file list and the GL device of one test. A test makes a file with
// add_image, puts it in the scene with add_layer_showing, adjusts the effect's parameters and then
// calls draw for the pixels.
class XImagePixels : public ::testing::Test {
 protected:
  // The headless drivers are chosen here because SetUp, which runs next, already creates and
  // initialises the device.
  XImagePixels() : files_(FileListC::create_new()), scene_(SceneC::create_new()) {
    gltest::use_headless_drivers();
  }
  // Releases whichever scene is current, since a test may have swapped it. The body runs before
  // the members are destroyed, so the file list and device list still exist at this point.
  ~XImagePixels() override { scene_->release(); }

  // Device creation sits here and not in the constructor because ASSERT_TRUE needs a function
  // returning void, and a fatal failure in SetUp keeps the test body from running without a
  // device.
  void SetUp() override {
    device_ = new OpenGLDeviceC();
    devices_.add_device(device_);
    device_->get_viewport()->set_layout(kLayout);
    device_->get_viewport()->set_reference_layout(kLayout);
    ASSERT_TRUE(device_->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_TOP_LEVEL, 640, 480, 0,
                                     nullptr));
  }

  // The format selects how the bytes are decoded. A failed load is reported with the importer's
  // error, but the file is added and returned all the same, as a function with a return value
  // can't use ASSERT.
  FileHandleC* add_image(const ImageFormatC& format, std::vector<std::uint8_t> bytes) {
    auto* importer = new ImageFileImporterC(format);
    EXPECT_TRUE(importer->load_bytes("picture", std::move(bytes))) << importer->get_error();
    return files_->add_file(importer, 0);
  }

  // An X-Image over the whole time showing file, Nearest-filtered, as a 200 x 200
  // square centred on (320, 240).
  XImageEffectC* add_layer_showing(FileHandleC* file) {
    auto* effect = new XImageEffectC();
    set_segment(effect->get_time_segment(), 0, 0, 1000000);
    effect->set_default_file(0, file);
    // With these defaults the square spans x 220 to 420 and y 140 to 340, so the picture's top row
    // covers y 240 to 340 and its bottom row y 140 to 240.
    set_vector(effect, XIMAGE_TRANSFORM, XIMAGE_POSITION, Vector2C(320, 240));
    set_vector(effect, XIMAGE_TRANSFORM, XIMAGE_SIZE, Vector2C(200, 200));
    // Nearest filtering keeps the two rows as flat blocks of 100 pixels each. Blending between
    // texels would make the colour depend on where in a block the probe falls.
    set_choice(effect, XIMAGE_IMAGE, XIMAGE_FILTER, XIMAGE_FILTER_NEAREST);
    // Each call adds another layer to the current scene, so a test that wants a single picture
    // again has to start from a new scene.
    add_layer(scene_, {effect});
    return effect;
  }

  // Renders the current scene at time 0 and returns the frame. It can be called repeatedly: scene_
  // is looked up on each call, so a replaced scene or changed parameters show in the next frame.
  FrameImageC draw(const ColorC& clear = ColorC(0, 0, 1, 1)) {
    DocumentAccessC access;
    access.set_scene(scene_);
    access.set_file_list(files_.get());
    access.set_device_list(&devices_);
    // Has to follow the three setters, which tell the access object the scene, files and devices
    // to work with.
    access.initialize_all(1);
    device_->activate();
    device_->begin_scene();
    device_->clear_device(15, clear, 1.0f, 0);
    device_->push_state();
    scene_->evaluate(0, &devices_, &time_);
    device_->pop_state();
    device_->end_scene();
    FrameImageC frame;
    EXPECT_TRUE(device_->capture_frame(frame));
    // GL keeps an error flag until it is read, so one check at the end catches an error raised
    // anywhere in the frame.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return frame;
  }

  DeviceListC devices_;
  ModulePtr<FileListC> files_;
  // A plain pointer whose reference the fixture holds; code that replaces it must release the old
  // scene first and leave a valid one for the destructor.
  SceneC* scene_;
  OpenGLDeviceC* device_ = nullptr;
  TimeBaseC time_{120, 4, 2};
};

TEST_F(XImagePixels, BlendModesAndOpacityOverAKnownClearColour) {
  struct Case {
    const char* what;
    i32 blend;
    float opacity;
    Rgba top;     // over the red, opaque half
    Rgba bottom;  // over the green half at alpha 128
  };
  // Normal is source x alpha + background x (1 - alpha): alpha 128 of 255 gives green 128 and
  // leaves blue 127; at half opacity alpha is about 0.25, giving 64 and 191. Add keeps the whole
  // background, so blue stays 255. Multiply fades towards no change as alpha falls: opaque red
  // turns blue to black, the green half leaves 127. Screen equals add here because no channel is
  // lit in both picture and background.
  const Case cases[] = {
      {"normal", XIMAGE_BLEND_NORMAL, 1.0f, gltest::rgb(255, 0, 0), gltest::rgb(0, 128, 127)},
      {"normal at half opacity", XIMAGE_BLEND_NORMAL, 0.5f, gltest::rgb(128, 0, 127),
       gltest::rgb(0, 64, 191)},
      {"add", XIMAGE_BLEND_ADD, 1.0f, gltest::rgb(255, 0, 255), gltest::rgb(0, 128, 255)},
      {"add at half opacity", XIMAGE_BLEND_ADD, 0.5f, gltest::rgb(128, 0, 255),
       gltest::rgb(0, 64, 255)},
      {"multiply", XIMAGE_BLEND_MULTIPLY, 1.0f, gltest::rgb(0, 0, 0), gltest::rgb(0, 0, 127)},
      {"screen", XIMAGE_BLEND_SCREEN, 1.0f, gltest::rgb(255, 0, 255), gltest::rgb(0, 128, 255)},
  };
  FileHandleC* file = add_image(kPngImageFormat, two_tone_png());
  XImageEffectC* effect = add_layer_showing(file);
  // One effect serves all the cases, so each pass must set both blend and opacity or it would
  // inherit them from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_choice(effect, XIMAGE_COLOR, XIMAGE_BLEND, c.blend);
    set_float(effect, XIMAGE_COLOR, XIMAGE_OPACITY, c.opacity);
    const FrameImageC frame = draw();
    EXPECT_PIXEL(frame, 320, 300, c.top);
    EXPECT_PIXEL(frame, 320, 180, c.bottom);
    EXPECT_PIXEL(frame, 100, 100, gltest::rgb(0, 0, 255));  // outside the square
    EXPECT_PIXEL(frame, 320, 345, gltest::rgb(0, 0, 255));  // just above it
  }
}

TEST_F(XImagePixels, TintMultipliesTheImage) {
  FileHandleC* file = add_image(kPngImageFormat, two_tone_png());
  XImageEffectC* effect = add_layer_showing(file);
  // Only the tint's red is below 1, and the probe is in the opaque red half: 255 x 0.5 rounds to
  // 128.
  xparam<ColorParamC>(effect, XIMAGE_COLOR, XIMAGE_TINT)->set_val(0, ColorC(0.5f, 1, 1, 1));
  const FrameImageC frame = draw(ColorC(0, 0, 0, 1));
  EXPECT_PIXEL(frame, 320, 300, gltest::rgb(128, 0, 0));
}

TEST_F(XImagePixels, PlacementPivotRotationAspectAndTiling) {
  const Rgba red = gltest::rgb(255, 0, 0);
  const Rgba blue = gltest::rgb(0, 0, 255);
  const Rgba green_on_blue = gltest::rgb(0, 128, 127);
  struct Probe {
    int x, y;
    Rgba colour;
  };
  struct Case {
    const char* what;
    std::function<void(XImageEffectC*)> set;
    std::vector<Probe> probes;
  };
  // The expected spots follow from the default square. A quarter turn takes the point 50 above the
  // centre, (320, 290), to 50 left of it, (270, 240), so red appears there. Scale 0.5 leaves 100 x
  // 100 pixels, y 190 to 290, so probes at 300 and 180 see the background.
  const Case cases[] = {
      {"pivot at the bottom left: the square spans (320, 240) to (520, 440)",
       [](XImageEffectC* e) { set_vector(e, XIMAGE_TRANSFORM, XIMAGE_PIVOT, Vector2C(0, 0)); },
       {{330, 250, green_on_blue}, {510, 430, red}, {310, 300, blue}, {530, 300, blue}}},
      {"a quarter turn counter-clockwise puts the top half on the left",
       [](XImageEffectC* e) { set_float(e, XIMAGE_TRANSFORM, XIMAGE_ROTATION, 90.0f); },
       {{270, 240, red}, {370, 240, green_on_blue}}},
      {"scale halves the square",
       [](XImageEffectC* e) { set_vector(e, XIMAGE_TRANSFORM, XIMAGE_SCALE, Vector2C(0.5f, 0.5f)); },
       {{320, 260, red}, {320, 300, blue}, {320, 180, blue}}},
      {"keep aspect in a wide rectangle keeps a centred square",
       [](XImageEffectC* e) {
         // The rectangle now spans x 120 to 520, while the square picture kept inside it spans 220
         // to 420. The probes at x 200 and 430 are therefore inside the rectangle but beside the
         // picture.
         set_vector(e, XIMAGE_TRANSFORM, XIMAGE_SIZE, Vector2C(400, 200));
         set_choice(e, XIMAGE_IMAGE, XIMAGE_FIT, 1);
       },
       {{320, 300, red}, {200, 300, blue}, {430, 300, blue}}},
      {"stretch fills the wide rectangle",
       [](XImageEffectC* e) { set_vector(e, XIMAGE_TRANSFORM, XIMAGE_SIZE, Vector2C(400, 200)); },
       {{200, 300, red}, {510, 180, green_on_blue}}},
      {"UV scale 2 with repeat tiles the picture twice up the square",
       [](XImageEffectC* e) {
         // Each copy is 100 pixels high, at y 140 to 240 and 240 to 340, with its lower 50 pixels
         // green. Going up, the bands change at 190, 240 and 290, and each probe sits in one band.
         set_vector(e, XIMAGE_IMAGE, XIMAGE_UV_SCALE, Vector2C(1, 2));
         // The clamp case below leaves this choice alone and uses the same UV scale. There, v
         // above 1 sticks to the top row, so y 280 is red where repeat gives green.
         set_choice(e, XIMAGE_IMAGE, XIMAGE_WRAP, XIMAGE_WRAP_REPEAT);
       },
       {{320, 150, green_on_blue}, {320, 200, red}, {320, 280, green_on_blue}, {320, 330, red}}},
      {"UV scale 2 with clamp stretches the top row over the upper half",
       [](XImageEffectC* e) { set_vector(e, XIMAGE_IMAGE, XIMAGE_UV_SCALE, Vector2C(1, 2)); },
       {{320, 150, green_on_blue}, {320, 200, red}, {320, 280, red}, {320, 330, red}}},
      {"a UV offset of half a picture scrolls it",
       [](XImageEffectC* e) {
         // v runs from 0.5 to 1.5: the lower half of the square shows the picture's red top, and
         // the upper half wraps round to its green bottom.
         set_vector(e, XIMAGE_IMAGE, XIMAGE_UV_OFFSET, Vector2C(0, 0.5f));
         set_choice(e, XIMAGE_IMAGE, XIMAGE_WRAP, XIMAGE_WRAP_REPEAT);
       },
       {{320, 190, red}, {320, 290, green_on_blue}}},
      {"zero opacity draws nothing",
       [](XImageEffectC* e) { set_float(e, XIMAGE_COLOR, XIMAGE_OPACITY, 0.0f); },
       {{320, 300, blue}, {320, 180, blue}}},
  };
  FileHandleC* file = add_image(kPngImageFormat, two_tone_png());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scene and effect for each case keep one placement from carrying over into the next.
    // The file belongs to the file list, so it is shared by all of them.
    scene_->release();
    scene_ = SceneC::create_new();
    XImageEffectC* effect = add_layer_showing(file);
    c.set(effect);
    const FrameImageC frame = draw();
    for (const Probe& p : c.probes) {
      EXPECT_PIXEL(frame, p.x, p.y, p.colour);
    }
  }
}

TEST_F(XImagePixels, ARealJpegShowsItsMeanColour) {
  SKIP_WITHOUT_CORPUS();
  const std::vector<std::uint8_t> bytes =
      imagetest::read_bytes(imagetest::kCorpus / "jpeg" / "pil_flower.jpg");
  FileHandleC* file = add_image(kJpgImageFormat, bytes);
  auto* importer = static_cast<ImageFileImporterC*>(file->get_importable());
  ASSERT_NE(importer->get_image(), nullptr);
  double expected[3] = {};
  const DecodedImageC& image = *importer->get_image();
  // Sums each channel, relying on three bytes a pixel with no padding between rows. This has to
  // happen before draw, while the pixels are still there.
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    expected[i % 3] += image.pixels[i];
  }
  // The decoded pixels are let go once the texture is made.
  const Rgba top_left{image.pixels[0], image.pixels[1], image.pixels[2], 255};
  // Drawn at its own size (Size 0 x 0) at the layout's centre: 480 x 360 pixels, one
  // texel a pixel.
  XImageEffectC* effect = add_layer_showing(file);
  // Replaces the 200 x 200 set by add_layer_showing.
  set_vector(effect, XIMAGE_TRANSFORM, XIMAGE_SIZE, Vector2C(0, 0));
  const FrameImageC frame = draw();
  double got[3] = {};
  // The picture centred on (320, 240) covers 320 ± 240 across and 240 ± 180 up, so these loops
  // visit exactly its pixels and none of the background.
  for (int y = 60; y < 420; ++y) {
    for (int x = 80; x < 560; ++x) {
      const Rgba p = gltest::pixel_at(frame, x, y);
      for (int c = 0; c < 3; ++c) {
        got[c] += p[c];
      }
    }
  }
  // Both sums are divided by this one count, which holds only while the JPEG is 480 x 360.
  const double count = 480.0 * 360.0;
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(got[c] / count, expected[c] / count, 1.0) << "channel " << c;
  }
  // The picture is upright: its top-left pixel is at the top left of the drawn area.
  EXPECT_TRUE(near(gltest::pixel_at(frame, 80, 419), top_left, 8));
}

TEST_F(XImagePixels, ANestedSceneTextureIsDrawnFresh) {
  // A blue nested scene whose bottom-left quarter is green, through "Scene to Image".
  FileHandleC* scene_file = add_scene_file(files_.get(), 640, 480, 0, 0, 1);
  class GreenQuarterC : public ProbeEffectC {
    void eval_state(i32, DeviceListC* list, TimeBaseC*) override {
      DeviceObjectC* device = list->find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE);
      auto* viewport = static_cast<ViewportC*>(device->query_interface(SUPERCLASS_VIEWPORT));
      // Maps GL units onto the layout, so the rectangle below is given in layout units with its
      // origin at the bottom left.
      viewport->set_ortho(kLayout, 0, 640, 480, 0, -1, 1);
      // With texturing left on, a bound texture could alter the plain green.
      glDisable(GL_TEXTURE_2D);
      glColor3f(0, 1, 0);
      glRecti(0, 0, 320, 240);
    }
  };
  auto* green = new GreenQuarterC();
  set_segment(green->get_time_segment(), 0, 0, 1000000);
  add_layer(scene_of(scene_file), {green});
  FileHandleC* image = nullptr;
  add_image_file(files_.get(), scene_file, &image);
  XImageEffectC* effect = add_layer_showing(image);
  // Fills the frame, so a point in the nested scene appears at the same coordinates in the outer
  // one.
  set_vector(effect, XIMAGE_TRANSFORM, XIMAGE_SIZE, Vector2C(640, 480));
  // The red background differs from both nested colours. Over the default blue, a texture that
  // failed to draw would look the same as the nested scene's own blue.
  const FrameImageC frame = draw(ColorC(1, 0, 0, 1));
  // The three probes together fix the orientation: a vertical flip would turn (100, 400) green, a
  // horizontal one (500, 100).
  EXPECT_PIXEL(frame, 100, 100, gltest::rgb(0, 255, 0));
  EXPECT_PIXEL(frame, 500, 100, gltest::rgb(0, 0, 255));
  EXPECT_PIXEL(frame, 100, 400, gltest::rgb(0, 0, 255));
}

// Needs no fixture, as nothing is drawn: the effect is saved to memory and loaded into a second,
// new effect, which is then compared.
TEST(XImageEffect, TheRecordKeepsEveryParameter) {
  ModulePtr<XImageEffectC> saved(new XImageEffectC());
  saved->set_name("Logo");
  set_vector(saved.get(), XIMAGE_TRANSFORM, XIMAGE_PIVOT, Vector2C(0.25f, 1));
  set_float(saved.get(), XIMAGE_TRANSFORM, XIMAGE_ROTATION, 33.0f);
  set_choice(saved.get(), XIMAGE_COLOR, XIMAGE_BLEND, XIMAGE_BLEND_SCREEN);
  xparam<ColorParamC>(saved.get(), XIMAGE_COLOR, XIMAGE_TINT)->set_val(0, ColorC(0.1f, 0.2f, 0.3f, 0.4f));
  MemoryChunkSaverC saver;
  ASSERT_EQ(saver.open(nullptr, "", 0), CHUNK_OK);
  ASSERT_EQ(saved->save(&saver), CHUNK_OK);
  // The saver is closed before its bytes are taken for the loader. It is declared ahead of the
  // loader, so it also outlives it.
  ASSERT_EQ(saver.close(), CHUNK_OK);

  MemoryChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open_memory(saver.get_bytes().data(),
                               static_cast<u32>(saver.get_bytes().size()), "", 0),
            CHUNK_OK);
  ModulePtr<XImageEffectC> loaded(new XImageEffectC());
  ASSERT_EQ(loaded->load(&loader), CHUNK_OK);
  EXPECT_STREQ(loaded->get_name(), "Logo");
  Vector2C pivot;
  xparam<Vector2ParamC>(loaded.get(), XIMAGE_TRANSFORM, XIMAGE_PIVOT)->get_val(0, pivot);
  EXPECT_EQ(pivot, Vector2C(0.25f, 1));
  float rotation = 0;
  xparam<FloatParamC>(loaded.get(), XIMAGE_TRANSFORM, XIMAGE_ROTATION)->get_val(0, rotation);
  EXPECT_EQ(rotation, 33.0f);
  i32 blend = 0;
  xparam<IntParamC>(loaded.get(), XIMAGE_COLOR, XIMAGE_BLEND)->get_val(0, &blend);
  EXPECT_EQ(blend, XIMAGE_BLEND_SCREEN);
  ColorC tint;
  xparam<ColorParamC>(loaded.get(), XIMAGE_COLOR, XIMAGE_TINT)->get_val(0, tint);
  EXPECT_FLOAT_EQ(tint.b, 0.3f);
  // Names as documented, by gizmo and index.
  const char* const names[3][6] = {{"Position", "Size", "Scale", "Rotation", "Pivot", nullptr},
                                   {"Image", "Fit", "Wrap", "Filter", "UV Offset", "UV Scale"},
                                   {"Tint", "Opacity", "Blend", nullptr, nullptr, nullptr}};
  const char* const gizmos[3] = {"Transform", "Image", "Color"};
  // Fatal on a mismatch, because the loop below asks for gizmos 0 to 2 and uses them straight
  // away.
  ASSERT_EQ(loaded->get_gizmo_count(), 3);
  for (i32 g = 0; g < 3; ++g) {
    GizmoBaseC* gizmo = loaded->get_gizmo(g);
    EXPECT_STREQ(gizmo->get_name(), gizmos[g]);
    // Shorter rows end at nullptr, but the Image row fills all six places and has no end mark, so
    // the p < 6 test must come first.
    for (i32 p = 0; p < 6 && names[g][p] != nullptr; ++p) {
      // Stops the test before the lines below would use a missing parameter.
      ASSERT_NE(gizmo->get_parameter(p), nullptr);
      EXPECT_STREQ(gizmo->get_parameter(p)->get_name(), names[g][p]);
      EXPECT_NE(gizmo->get_parameter(p)->get_flags() & PARAM_FLAG_ANIMATABLE, 0u);
    }
  }
}

}  // namespace
