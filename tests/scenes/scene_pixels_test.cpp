// Nested scenes on real pixels, headless: an outer 640 x 480 scene cleared red with a
// Scene Effect showing a blue 640 x 480 scene, at the layout size and letterboxed;
// mirrored and full-size rectangles, "Clear Layout" off, the nested time, a "Scene to
// Image" texture drawn by an image effect, and a document whose nested scene shows
// itself.
#include "platform/opengl_functions.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/device/device_list.h"
#include "animation/device/viewport.h"
#include "animation/time/time_base.h"
#include "engine/document/document_access.h"
#include "engine/document/document_writer.h"
#include "gldevice/frame_image.h"
#include "gldevice/opengl_device.h"
#include "gldevice/opengl_device_desc.h"
#include "gldevice/opengl_viewport.h"
#include "scenes/importers/scene_buffer_pool.h"
#include "tests/support/gl_test_support.h"
#include "tests/support/scene_test_support.h"

namespace {

using namespace scenes_test;
using gltest::Rgba;
using gltest::rgb;

const Rgba kRed = rgb(255, 0, 0);
const Rgba kBlue = rgb(0, 0, 255);
const Rgba kGreen = rgb(0, 255, 0);
const Box2C kLayout(Vector2C(0, 0), Vector2C(640, 480));

// Fills a rectangle of its scene's layout in green through the viewport's projection,
// as drawing effects do.
class PaintEffectC : public ProbeEffectC {
 public:
  explicit PaintEffectC(const Box2C& rect) : rect_(rect) {}
  void eval_state(i32 time, DeviceListC* device_list, TimeBaseC* time_base) override {
    ProbeEffectC::eval_state(time, device_list, time_base);
    DeviceObjectC* device = device_list->find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE);
    auto* viewport = static_cast<ViewportC*>(device->query_interface(SUPERCLASS_VIEWPORT));
    viewport->set_ortho(rect_, rect_.min.x, rect_.max.x, rect_.max.y, rect_.min.y, -1, 1);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glColor3f(0, 1, 0);
    glBegin(GL_QUADS);
    glVertex2f(rect_.min.x, rect_.min.y);
    glVertex2f(rect_.max.x, rect_.min.y);
    glVertex2f(rect_.max.x, rect_.max.y);
    glVertex2f(rect_.min.x, rect_.max.y);
    glEnd();
  }

 private:
  Box2C rect_;
};

PaintEffectC* new_paint(const Box2C& rect, std::int32_t start = 0, std::int32_t end = 1000000) {
  auto* paint = new PaintEffectC(rect);
  paint->set_name("paint");
  set_segment(paint->get_time_segment(), 0, start, end);
  return paint;
}

// Draws the image as a texture over the whole outer layout.
void draw_image_over_layout(ImageImportableC* image, DeviceListC* device_list) {
  DeviceObjectC* device = device_list->find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE);
  auto* viewport = static_cast<ViewportC*>(device->query_interface(SUPERCLASS_VIEWPORT));
  viewport->set_ortho(kLayout, 0, 640, 480, 0, -1, 1);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  image->bind_image(device, 40);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(640, 0);
  glTexCoord2f(1, 1);
  glVertex2f(640, 480);
  glTexCoord2f(0, 1);
  glVertex2f(0, 480);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

// What a frame should show: a background colour and rectangles over it (pixels,
// bottom-up, half open); a later rectangle lies over an earlier one. kAny accepts any
// colour there (the filtered seam of a texture).
struct RegionC {
  int x0, y0, x1, y1;
  Rgba colour;
};
struct PictureC {
  Rgba background;
  std::vector<RegionC> regions;
};
const Rgba kAny = {0, 0, 0, 0};

// Pixels that differ from the picture, and the first of them.
int count_wrong(const FrameImageC& frame, const PictureC& picture, std::string& first) {
  int wrong = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      Rgba want = picture.background;
      for (const RegionC& r : picture.regions) {
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) {
          want = r.colour;
        }
      }
      if (want == kAny) {
        continue;
      }
      const Rgba got = gltest::pixel_at(frame, x, y);
      if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
        if (wrong++ == 0) {
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                  gltest::describe(got) + ", not " + gltest::describe(want);
        }
      }
    }
  }
  return wrong;
}

#define EXPECT_PICTURE(frame, ...)                                                  \
  do {                                                                              \
    std::string first_wrong;                                                        \
    EXPECT_EQ(count_wrong(frame, PictureC __VA_ARGS__, first_wrong), 0) << first_wrong; \
  } while (false)

class ScenePixels : public ::testing::Test {
 protected:
  ScenePixels() : files_(FileListC::create_new()), outer_(SceneC::create_new()) {
    gltest::use_headless_drivers();
    probe_calls.clear();
  }
  ~ScenePixels() override { outer_->release(); }

  bool open(std::int32_t width, std::int32_t height) {
    device_ = new OpenGLDeviceC();
    devices_.add_device(device_);
    device_->get_viewport()->set_layout(kLayout);
    device_->get_viewport()->set_reference_layout(kLayout);
    if (!device_->init_device(nullptr, nullptr, 123, DEVICE_WINDOW_TOP_LEVEL, width, height, 0,
                              nullptr)) {
      ADD_FAILURE() << "init_device failed";
      return false;
    }
    std::int32_t w = 0;
    std::int32_t h = 0;
    device_->get_drawable_size(w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    return true;
  }

  // One frame as the player draws it, the outer scene cleared red.
  FrameImageC draw(i32 time, SceneC* scene = nullptr) {
    device_->activate();
    device_->begin_scene();
    device_->clear_device(15, ColorC(1, 0, 0, 1), 1.0f, 0);
    device_->push_state();
    (scene != nullptr ? scene : outer_)->evaluate(time, &devices_, &time_);
    device_->pop_state();
    device_->end_scene();
    FrameImageC frame;
    EXPECT_TRUE(device_->capture_frame(frame));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return frame;
  }

  // The blue 640 x 480 nested scene, shown by the outer scene's only Scene Effect.
  SceneEffectC* show_nested(Vector2C position, Vector2C scale, std::int32_t clear = 1) {
    if (nested_ == nullptr) {
      nested_ = add_scene_file(files_.get(), 640, 480, 0, 0, 1);
    }
    SceneEffectC* effect = new_scene_effect(nested_, position, scale, clear);
    add_layer(outer_, {effect});
    return effect;
  }

  // Destroyed last: the files' buffers and the effects' drawing need the device.
  DeviceListC devices_;
  ModulePtr<FileListC> files_;
  SceneC* outer_;
  OpenGLDeviceC* device_ = nullptr;  // owned by devices_
  FileHandleC* nested_ = nullptr;
  TimeBaseC time_{120, 4, 2};
};

TEST_F(ScenePixels, TheNestedSceneFillsItsRectangleAtAnyWindowShape) {
  struct Case {
    std::int32_t width, height;
    PictureC picture;
  };
  const Case cases[] = {
      {640, 480, {kRed, {{160, 120, 480, 360, kBlue}}}},   // the layout size
      {800, 480, {kRed, {{240, 120, 560, 360, kBlue}}}},   // margins left and right
      {640, 640, {kRed, {{160, 200, 480, 440, kBlue}}}},   // margins above and below
      {1280, 960, {kRed, {{320, 240, 960, 720, kBlue}}}},  // twice the size
  };
  show_nested({320, 240}, {0.5f, 0.5f});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    devices_.remove_device(kOpenGLDeviceClassId);
    ASSERT_TRUE(open(c.width, c.height));
    std::string first_wrong;
    EXPECT_EQ(count_wrong(draw(0), c.picture, first_wrong), 0) << first_wrong;
  }
}

TEST_F(ScenePixels, MirroredScalesKeepTheNestedSceneUpright) {
  ASSERT_TRUE(open(640, 480));
  show_nested({320, 240}, {-0.5f, 0.5f});
  add_layer(scene_of(nested_), {new_paint(Box2C(Vector2C(0, 0), Vector2C(320, 480)))});
  // The nested left half is green on the left, not on the right.
  EXPECT_PICTURE(draw(0), {kRed, {{160, 120, 320, 360, kGreen}, {320, 120, 480, 360, kBlue}}});
  EXPECT_EQ(probe_calls, std::vector<std::string>{"paint@0"});
}

TEST_F(ScenePixels, AFullSizeMirrorCoversTheLayoutButNotTheMargins) {
  ASSERT_TRUE(open(800, 480));
  show_nested({320, 240}, {-1, 1});
  EXPECT_PICTURE(draw(0), {kRed, {{80, 0, 720, 480, kBlue}}});
}

TEST_F(ScenePixels, WithoutClearingOnlyTheNestedEffectsDraw) {
  ASSERT_TRUE(open(640, 480));
  show_nested({320, 240}, {0.5f, 0.5f}, 0);
  EXPECT_PICTURE(draw(0), {kRed, {}});
  // A nested effect that reaches past the nested layout is clipped to the rectangle.
  add_layer(scene_of(nested_), {new_paint(Box2C(Vector2C(-1000, -1000), Vector2C(320, 5000)))});
  EXPECT_PICTURE(draw(0), {kRed, {{160, 120, 320, 360, kGreen}}});
}

TEST_F(ScenePixels, ASceneParameterWithATimeOffsetShowsTheNestedSceneAhead) {
  ASSERT_TRUE(open(640, 480));
  SceneEffectC* effect = show_nested({320, 240}, {0.5f, 0.5f});
  // The paint is active in nested time [100, 200) only.
  add_layer(scene_of(nested_), {new_paint(Box2C(Vector2C(0, 0), Vector2C(640, 480)), 100, 200)});
  const PictureC blue{kRed, {{160, 120, 480, 360, kBlue}}};
  const PictureC green{kRed, {{160, 120, 480, 360, kGreen}}};
  std::string first_wrong;
  EXPECT_EQ(count_wrong(draw(0), blue, first_wrong), 0) << first_wrong;
  effect->scene_param()->set_time_offset(0, 100);
  EXPECT_EQ(count_wrong(draw(0), green, first_wrong), 0) << first_wrong;
  EXPECT_EQ(count_wrong(draw(99), green, first_wrong), 0) << first_wrong;
  EXPECT_EQ(count_wrong(draw(100), blue, first_wrong), 0) << first_wrong;
  EXPECT_EQ(probe_calls, (std::vector<std::string>{"paint@100", "paint@199"}));
}

TEST_F(ScenePixels, ASceneToImageTextureShowsTheNestedScene) {
  ASSERT_TRUE(open(640, 480));
  FileHandleC* scene_file = add_scene_file(files_.get(), 640, 480, 0, 0, 1);
  add_layer(scene_of(scene_file), {new_paint(Box2C(Vector2C(0, 0), Vector2C(320, 240)))});
  FileHandleC* image = nullptr;
  add_image_file(files_.get(), scene_file, &image);
  add_layer(outer_, {new_image_user(image, draw_image_over_layout)});
  DocumentAccessC access;
  access.set_scene(outer_);
  access.set_file_list(files_.get());
  access.set_device_list(&devices_);
  access.initialize_all(1);
  ASSERT_EQ(nested_scenes().get_buffer_pool().get_entry_count(), 1);

  // The nested bottom-left quarter is green. Linear filtering blends the columns at the
  // quarter's edge and, as the texture repeats, the first and last columns.
  EXPECT_PICTURE(draw(0), {kBlue,
                           {{0, 0, 320, 240, kGreen},
                            {319, 0, 321, 480, kAny},
                            {0, 0, 1, 480, kAny},
                            {639, 0, 640, 480, kAny}}});
}

TEST_F(ScenePixels, ASceneToImageWithoutSceneDrawsNothing) {
  ASSERT_TRUE(open(640, 480));
  FileHandleC* image = nullptr;
  add_image_file(files_.get(), nullptr, &image);
  add_layer(outer_, {new_image_user(image, [](ImageImportableC* img, DeviceListC* list) {
                       DeviceObjectC* device =
                           list->find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE);
                       img->bind_image(device, 40);
                       GLint texture = -1;
                       glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
                       EXPECT_EQ(texture, 0);
                     })});
  static_cast<SceneToImageImporterC*>(image->get_importable())->initialize(1, &devices_, &time_);
  EXPECT_PICTURE(draw(0), {kRed, {}});
}

TEST_F(ScenePixels, ADocumentWhoseNestedSceneShowsItselfRenders) {
  // File 0 is a blue scene with a Scene Effect showing file 0 at half size, and a
  // "Scene to Image" of itself drawn by nobody; the outer scene shows file 0.
  std::vector<std::uint8_t> bytes;
  {
    DocumentC document;
    document.get_device_list()->add_device(
        static_cast<DeviceObjectC*>(opengl_device_class_desc()->create()));
    FileHandleC* loop = add_scene_file(document.get_file_list(), 640, 480, 0, 0, 1);
    add_image_file(document.get_file_list(), loop);
    add_layer(scene_of(loop), {new_scene_effect(loop, {320, 240}, {0.5f, 0.5f})});
    add_layer(document.get_scene(), {new_scene_effect(loop, {320, 240}, {0.5f, 0.5f})});
    bytes = write_document_to_memory(document);
  }
  ASSERT_FALSE(bytes.empty());

  SceneClassesC scene_classes;
  ClassRegistryC registry;
  registry.register_classdesc(opengl_device_class_desc());
  scene_classes.register_with(registry);
  DocumentC document;
  DocumentLoadReportC report =
      document.load_memory(bytes.data(), static_cast<u32>(bytes.size()), &registry);
  ASSERT_EQ(report.result, 0u) << report.failure_text;

  auto* device = static_cast<OpenGLDeviceC*>(
      document.get_device_list()->find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE));
  ASSERT_NE(device, nullptr);
  device->get_viewport()->set_layout(kLayout);
  device->get_viewport()->set_reference_layout(kLayout);
  ASSERT_TRUE(device->init_device(nullptr, nullptr, 123, DEVICE_WINDOW_TOP_LEVEL, 640, 480, 0,
                                  nullptr));
  DocumentAccessC access;
  access.set_scene(document.get_scene());
  access.set_file_list(document.get_file_list());
  access.set_device_list(document.get_device_list());
  access.initialize_all(1);

  device->activate();
  device->begin_scene();
  device->clear_device(15, ColorC(1, 0, 0, 1), 1.0f, 0);
  device->push_state();
  document.get_scene()->evaluate(0, document.get_device_list(), &time_);
  device->pop_state();
  device->end_scene();
  FrameImageC frame;
  ASSERT_TRUE(device->capture_frame(frame));
  // Every level fills its own rectangle blue inside the first one.
  EXPECT_PICTURE(frame, {kRed, {{160, 120, 480, 360, kBlue}}});
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
