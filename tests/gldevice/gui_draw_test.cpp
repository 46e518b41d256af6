// GUI drawing on a device window: 640 x 480 layout units on 640 x 480 pixels unless
// a case says otherwise, so layout units are pixels.
#include "platform/opengl_functions.h"
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation/math/vector2.h"
#include "tests/support/gl_test_support.h"
#include "gldevice/bitmap_font.h"
#include "gldevice/opengl_gui_draw.h"

namespace {

using gltest::count_not;
using gltest::pixel_at;
using gltest::rgb;

const ColorC kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const ColorC kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorC kBlue(0.0f, 0.0f, 1.0f, 1.0f);

class GuiDrawTest : public gltest::DeviceTest {
 protected:
  void SetUp() override {
    // Before anything writes to the debug log, which reads this once.
    setenv("KORV_DEBUG", "1", 1);
    gltest::DeviceTest::SetUp();
  }

  OpenGLGuiDrawC* start(int width = 640, int height = 480) {
    if (open_window(width, height) == nullptr) {
      return nullptr;
    }
    begin_frame(kBlack);
    auto* gui = static_cast<OpenGLGuiDrawC*>(device_->query_interface(SUPERCLASS_GUI_DRAW));
    gui->begin_gui();
    return gui;
  }

  // Non-black pixels, as (x, y) from the bottom left.
  static std::vector<std::pair<int, int>> lit_pixels(const FrameImageC& frame) {
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const gltest::Rgba p = pixel_at(frame, x, y);
        if (p[0] != 0 || p[1] != 0 || p[2] != 0) {
          lit.emplace_back(x, y);
        }
      }
    }
    return lit;
  }
};

TEST_F(GuiDrawTest, IdentityAndNoInterfaces) {
  ModulePtr<OpenGLGuiDrawC> gui(new OpenGLGuiDrawC());
  EXPECT_EQ(gui->get_super_class_id(), SuperClassIdC(SUPERCLASS_GUI_DRAW));
  EXPECT_EQ(gui->get_class_id(), ClassIdentifierC(0, 10002));
  EXPECT_STREQ(gui->get_class_name(), "OpenGL GUIDI");
  EXPECT_FALSE(gui->is_device());
  EXPECT_EQ(gui->query_interface(SUPERCLASS_VIEWPORT), nullptr);
  // Without a device there is no layout to draw in: nothing happens.
  gui->begin_gui();
  gui->fill_layout(kWhite);
}

TEST_F(GuiDrawTest, BeginGuiDrawsInLayoutUnitsPastTheScissor) {
  OpenGLGuiDrawC* gui = start(1000, 500);
  ASSERT_NE(gui, nullptr);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  gui->begin_gui();
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
  // A point in the left margin, outside the document's layout, is still drawn.
  gui->set_colour(kWhite);
  gui->draw_point(Vector2C(-100.5f, 240.5f));
  end_frame();
  const auto lit = lit_pixels(capture());
  ASSERT_EQ(lit.size(), 1u);
  // -100.5 units at 1000 / 960 pixels per unit from -160.
  EXPECT_EQ(lit[0].first, static_cast<int>((-100.5 + 160.0) * 1000.0 / 960.0));
}

TEST_F(GuiDrawTest, GridPointsAtEverySpacingInside) {
  OpenGLGuiDrawC* gui = start();
  ASSERT_NE(gui, nullptr);
  gui->set_colour(kWhite);
  gui->draw_grid(100.0f, 100.0f, 25.0f);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  end_frame();
  const auto lit = lit_pixels(capture());
  ASSERT_EQ(lit.size(), 9u);
  for (const auto& [x, y] : lit) {
    // Points at 25, 50 and 75 land on the pixel touching that corner.
    EXPECT_TRUE(x == 24 || x == 25 || x == 49 || x == 50 || x == 74 || x == 75) << x;
    EXPECT_TRUE(y == 24 || y == 25 || y == 49 || y == 50 || y == 74 || y == 75) << y;
  }
}

TEST_F(GuiDrawTest, GridTooNarrowOrWithoutSpacingDrawsNothing) {
  OpenGLGuiDrawC* gui = start();
  ASSERT_NE(gui, nullptr);
  gui->set_colour(kWhite);
  gui->draw_grid(20.0f, 100.0f, 25.0f);
  gui->draw_grid(50.0f, 50.0f, 25.0f);  // quotient 2: only the point at 25, 25
  gui->draw_grid(100.0f, 100.0f, 0.0f);
  gui->draw_grid(100.0f, 100.0f, -25.0f);
  gui->draw_grid(1e30f, 1e30f, 1e-30f);  // far too many points to be of use
  end_frame();
  EXPECT_EQ(lit_pixels(capture()).size(), 1u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GuiDrawTest, SelectionBoxTwiceLeavesThePictureAsItWas) {
  OpenGLGuiDrawC* gui = start();
  ASSERT_NE(gui, nullptr);
  // Something under the box to invert: a blue half and a grey quarter.
  gui->fill_layout(ColorC(0.0f, 0.0f, 0.0f, 1.0f));
  gui->set_colour(kBlue);
  glRectf(0.0f, 0.0f, 320.0f, 480.0f);
  gui->set_colour(ColorC(0.5f, 0.5f, 0.5f, 1.0f));
  glRectf(320.0f, 0.0f, 480.0f, 240.0f);
  const FrameImageC before = capture();

  gui->draw_selection_box(Vector2C(100.5f, 100.5f), Vector2C(400.5f, 300.5f));
  const FrameImageC once = capture();
  EXPECT_GT(count_not(once, rgb(0, 0, 0)) - count_not(before, rgb(0, 0, 0)), 0);
  // Dotted: every other pixel of the bottom edge is inverted.
  EXPECT_NE(pixel_at(once, 200, 100), pixel_at(once, 201, 100));
  const gltest::Rgba inverted_grey = pixel_at(once, 350, 100);
  EXPECT_EQ(inverted_grey[0], 127);
  EXPECT_EQ(inverted_grey[2], 127);

  gui->draw_selection_box(Vector2C(100.5f, 100.5f), Vector2C(400.5f, 300.5f));
  const FrameImageC twice = capture();
  EXPECT_EQ(twice.rgba, before.rgba);
  EXPECT_EQ(glIsEnabled(GL_LINE_STIPPLE), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

TEST_F(GuiDrawTest, LinesPointsAndBoxesInTheCurrentColour) {
  OpenGLGuiDrawC* gui = start();
  ASSERT_NE(gui, nullptr);
  gui->set_colour(ColorC(1.0f, 0.0f, 0.0f, 1.0f));
  gui->draw_line(Vector2C(10.5f, 10.5f), Vector2C(60.5f, 10.5f));
  gui->set_point_size(3.0f);
  gui->draw_point(Vector2C(100.5f, 100.5f));
  gui->set_point_size(0.0f);  // refused: the size stays 3
  gui->set_colour(ColorC(0.0f, 1.0f, 0.0f, 1.0f));
  gui->draw_box(Vector2C(200.5f, 200.5f), Vector2C(300.5f, 250.5f));
  end_frame();
  const FrameImageC frame = capture();
  EXPECT_EQ(pixel_at(frame, 10, 10), rgb(255, 0, 0));
  EXPECT_EQ(pixel_at(frame, 59, 10), rgb(255, 0, 0));
  EXPECT_EQ(pixel_at(frame, 30, 11), rgb(0, 0, 0));
  EXPECT_EQ(pixel_at(frame, 99, 99), rgb(255, 0, 0));  // three pixels wide
  EXPECT_EQ(pixel_at(frame, 101, 101), rgb(255, 0, 0));
  // The box is an outline: corners and edges drawn, the inside left alone.
  EXPECT_EQ(pixel_at(frame, 200, 200), rgb(0, 255, 0));
  EXPECT_EQ(pixel_at(frame, 300, 225), rgb(0, 255, 0));
  EXPECT_EQ(pixel_at(frame, 250, 250), rgb(0, 255, 0));
  EXPECT_EQ(pixel_at(frame, 250, 225), rgb(0, 0, 0));
  EXPECT_EQ(count_not(frame, rgb(0, 0, 0)), 50 + 9 + 2 * 100 + 2 * 50);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GuiDrawTest, MarkerIsACircleWithADiagonalCross) {
  OpenGLGuiDrawC* gui = start();
  ASSERT_NE(gui, nullptr);
  gui->set_colour(kWhite);
  gui->draw_marker(Vector2C(320.0f, 240.0f), 40.0f);
  end_frame();
  const FrameImageC frame = capture();
  // Top of the circle (the first point is straight above the centre), the cross
  // through the centre, nothing on the axes inside the circle.
  auto lit_near = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (pixel_at(frame, x + dx, y + dy) != rgb(0, 0, 0)) {
          return true;
        }
      }
    }
    return false;
  };
  EXPECT_TRUE(lit_near(320, 279));
  EXPECT_TRUE(lit_near(320, 240));
  EXPECT_TRUE(lit_near(330, 250));
  EXPECT_TRUE(lit_near(310, 250));
  EXPECT_TRUE(lit_near(310, 230));
  EXPECT_TRUE(lit_near(330, 230));
  EXPECT_EQ(pixel_at(frame, 320, 260), rgb(0, 0, 0));
  EXPECT_EQ(pixel_at(frame, 340, 240), rgb(0, 0, 0));
  const auto lit = lit_pixels(frame);
  for (const auto& [x, y] : lit) {
    const double r = std::hypot(x + 0.5 - 320.0, y + 0.5 - 240.0);
    ASSERT_LE(r, 41.5);
  }
}

TEST_F(GuiDrawTest, TextDrawsInTheCurrentColourDespiteFogAndTextures) {
  OpenGLGuiDrawC* gui = start();
  ASSERT_NE(gui, nullptr);
  // Without a font there is nothing to draw with.
  gui->set_colour(kWhite);
  gui->draw_text(Vector2C(100.0f, 100.0f), "Kelp");
  EXPECT_EQ(gui->create_font(nullptr), nullptr);
  ASSERT_NE(gui->get_font_lists(), 0u) << "no system font found";

  // Full black fog and a black texture would hide the text if they applied to it.
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 0.0f);
  glFogf(GL_FOG_END, 0.0f);
  const GLfloat fog_colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glFogfv(GL_FOG_COLOR, fog_colour);
  glEnable(GL_FOG);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const std::uint8_t black[4] = {0, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_NEVER);

  gui->set_colour(ColorC(1.0f, 1.0f, 0.0f, 1.0f));
  gui->draw_text(Vector2C(100.0f, 100.0f), "Kelp 4");
  EXPECT_EQ(glIsEnabled(GL_FOG), GL_TRUE) << "the text leaves the state as it was";
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);
  glDeleteTextures(1, &texture);
  end_frame();
  const auto lit = lit_pixels(capture());
  EXPECT_GT(lit.size(), 40u);
  for (const auto& [x, y] : lit) {
    // Glyphs start at the raster position and rise from the baseline.
    EXPECT_GE(x, 100);
    EXPECT_LT(x, 200);
    EXPECT_GE(y, 97);
    EXPECT_LT(y, 125);
  }
}

// The font the program carries (the player's bundle) is the default font, whatever the
// system has: bytes that are no font give no text, a real font's bytes give text.
TEST_F(GuiDrawTest, TheCarriedFontIsTheDefaultFont) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
  const std::vector<std::uint8_t> font((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  if (font.empty()) {
    GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
  OpenGLGuiDrawC* gui = start();
  ASSERT_NE(gui, nullptr);
  const std::vector<std::uint8_t> no_font(4096, 0x5A);
  BitmapFontC::set_carried_font(no_font);
  testing::internal::CaptureStderr();
  gui->create_font(nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(gui->get_font_lists(), 0u) << "the system's font was taken, not the carried one";

  BitmapFontC::set_carried_font(font);
  gui->create_font(nullptr);
  BitmapFontC::set_carried_font({});
  ASSERT_NE(gui->get_font_lists(), 0u);
  gui->set_colour(kWhite);
  gui->draw_text(Vector2C(100.0f, 100.0f), "Kelp 4");
  end_frame();
  EXPECT_GT(lit_pixels(capture()).size(), 40u);
}

TEST_F(GuiDrawTest, TextBytesAreCharactersOfTheCodePage) {
  EXPECT_EQ(BitmapFontC::code_point('A'), 0x41u);
  EXPECT_EQ(BitmapFontC::code_point(0xE9), 0xE9u);     // e acute
  EXPECT_EQ(BitmapFontC::code_point(0x80), 0x20ACu);   // euro sign
  EXPECT_EQ(BitmapFontC::code_point(0x81), 0u);        // unassigned
  EXPECT_EQ(BitmapFontC::code_point('\n'), 0u);
}

TEST_F(GuiDrawTest, NoFontMeansNoTextAndOneDebugLine) {
  OpenGLGuiDrawC* gui = start();
  ASSERT_NE(gui, nullptr);
  testing::internal::CaptureStderr();
  const char* missing = "/nonexistent/korvalin/font.ttf";
  EXPECT_EQ(gui->create_font(missing), missing);
  gui->set_colour(kWhite);
  gui->draw_text(Vector2C(100.0f, 100.0f), "Kelp 4");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gui->get_font_lists(), 0u);
  end_frame();
  EXPECT_EQ(lit_pixels(capture()).size(), 0u);
  std::size_t lines = 0;
  for (char c : log) {
    lines += c == '\n' ? 1 : 0;
  }
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_NE(log.find("no font found"), std::string::npos) << log;
}

TEST_F(GuiDrawTest, FillLayoutIgnoresAlphaAndKeepsDepthWrites) {
  OpenGLGuiDrawC* gui = start();
  ASSERT_NE(gui, nullptr);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gui->fill_layout(ColorC(0.0f, 1.0f, 0.0f, 0.0f));
  GLboolean depth_writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
  EXPECT_EQ(depth_writes, GL_TRUE);
  glDisable(GL_BLEND);
  end_frame();
  EXPECT_EQ(count_not(capture(), rgb(0, 255, 0)), 0);
}

}  // namespace
