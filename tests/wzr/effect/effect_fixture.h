// A WZR Player effect drawing into a headless 320 x 240 device whose layout is the same
// size, with the effect's rectangle filling the layout, and a scene loaded from text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "animation/device/device_list.h"
#include "animation/files/file_handle.h"
#include "animation/params/color_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "animation/time/time_base.h"
#include "tests/support/gl_test_support.h"
#include "tests/wzr/test_import_interface.h"
#include "wzr/effect/wzr_player_effect.h"
#include "wzr/gizmos/attribute_gizmo.h"
#include "wzr/gizmos/border_gizmo.h"
#include "wzr/gizmos/fog_gizmo.h"
#include "wzr/gizmos/render_gizmo.h"
#include "wzr/gizmos/transform_gizmo.h"
#include "wzr/importer/wzr_importer.h"

namespace wzrtest {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;
inline const gltest::Rgba kBackground = gltest::rgb(0, 0, 0);

class EffectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gltest::use_headless_drivers();
    const Box2C layout(Vector2C(0.0f, 0.0f), Vector2C(kWidth, kHeight));
    device_ = new OpenGLDeviceC();
    device_->get_viewport()->set_layout(layout);
    device_->get_viewport()->set_reference_layout(layout);
    devices_.add_device(device_);
    ASSERT_TRUE(device_->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_TOP_LEVEL, kWidth, kHeight,
                                     0, nullptr))
        << SDL_GetError();
    std::int32_t w = 0, h = 0;
    device_->get_drawable_size(w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    effect_.reset(WzrPlayerEffectC::create_new(state_));
    set_vector2(effect_->get_attribute_gizmo()->get_size_param(), kWidth, kHeight);
    set_vector2(effect_->get_transform_gizmo()->get_position_param(), kWidth / 2, kHeight / 2);
    path_ = std::string(::testing::TempDir()) + "wzr_effect_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wzr";
  }

  void TearDown() override {
    effect_.reset();
    handle_.reset();
    importer_.reset();
    std::remove(path_.c_str());
  }

  // Reads text as a scene file and makes it the effect's scene.
  WzrImporterC* load_scene(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    importer_.reset(new WzrImporterC(state_));
    EXPECT_TRUE(importer_->load_file(path_.c_str(), &host_));
    handle_.reset(FileHandleC::create_new(importer_.get(), 0));
    effect_->set_default_file(0, handle_.get());
    return importer_.get();
  }

  // One frame as the player draws it, read back before the swap.
  FrameImageC render(std::int32_t time = 0, const ColorC& background = ColorC(0, 0, 0, 1)) {
    open_frame(background);
    effect_->eval_state(time, &devices_, &time_base_);
    gl_error_ = glGetError();
    return close_frame();
  }

  // The frame bracket in two halves, so a test can read OpenGL state the effect left
  // before the device's pop_state restores it.
  void open_frame(const ColorC& background = ColorC(0, 0, 0, 1)) {
    device_->activate();
    device_->begin_scene();
    device_->clear_device(15, background, 1.0f, 0);
    device_->push_state();
  }
  FrameImageC close_frame() {
    device_->pop_state();
    device_->end_scene();
    FrameImageC frame;
    EXPECT_TRUE(device_->capture_frame(frame));
    return frame;
  }

  static void set_vector2(Vector2ParamC* param, float x, float y) {
    param->set_val(0, Vector2C(x, y));
  }
  void set_int(GizmoBaseC* gizmo, i32 id, i32 value) {
    static_cast<IntParamC*>(gizmo->get_parameter(id))->set_val(0, &value);
  }
  void set_float(GizmoBaseC* gizmo, i32 id, float value) {
    static_cast<FloatParamC*>(gizmo->get_parameter(id))->set_val(0, value);
  }
  void set_colour(GizmoBaseC* gizmo, i32 id, const ColorC& value) {
    static_cast<ColorParamC*>(gizmo->get_parameter(id))->set_val(0, value);
  }
  void set_mode(i32 mode) { set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::MODE, mode); }
  void set_lighting(i32 value) { set_int(effect_->get_render_gizmo(), RenderGizmoC::LIGHTING, value); }

  DeviceListC devices_;
  OpenGLDeviceC* device_ = nullptr;  // owned by devices_
  TimeBaseC time_base_{120, 4, 0};
  TestImportInterfaceC host_;
  // The effect and its scenes belong to one module, as in a player.
  WzrModuleStatePtr state_ = make_wzr_module_state();
  ModulePtr<WzrImporterC> importer_;
  ModulePtr<FileHandleC> handle_;
  ModulePtr<WzrPlayerEffectC> effect_;
  std::string path_;
  GLenum gl_error_ = GL_NO_ERROR;
};

inline bool near_colour(const gltest::Rgba& p, const gltest::Rgba& q, int tolerance = 2) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(int(p[i]) - int(q[i])) > tolerance) {
      return false;
    }
  }
  return true;
}

// Pixels of row y (bottom-up) from x0 to x1 that are near colour.
inline int count_in_row(const FrameImageC& frame, int y, int x0, int x1, const gltest::Rgba& colour) {
  int count = 0;
  for (int x = x0; x <= x1; ++x) {
    count += near_colour(gltest::pixel_at(frame, x, y), colour) ? 1 : 0;
  }
  return count;
}

}  // namespace wzrtest
