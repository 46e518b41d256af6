// Frames read from the back buffer and written as PNG files.
#include <png.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/gl_test_support.h"

namespace {

using gltest::rgb;

// Reads an 8-bit RGBA PNG file back (rows top-down); false for anything else.
bool read_png(const std::string& path, FrameImageC& image) {
  // libpng's simplified reader needs a zeroed structure with its version set before the first
  // call.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    return false;
  }
  // The format must be set after the header is read and before the size is computed: it makes
  // libpng convert to four bytes per pixel, and PNG_IMAGE_SIZE depends on it.
  png.format = PNG_FORMAT_RGBA;
  image.width = static_cast<std::int32_t>(png.width);
  image.height = static_cast<std::int32_t>(png.height);
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
}

using FrameCapture = gltest::DeviceTest;

TEST_F(FrameCapture, BackBufferRowsComeTopDownAndSurviveAPngRoundTrip) {
  const Box2C layout(Vector2C(0.0f, 0.0f), Vector2C(96.0f, 64.0f));
  ASSERT_NE(open_window(96, 64, layout), nullptr);
  begin_frame(ColorC(0.0f, 0.0f, 0.0f, 1.0f));
  device_->get_viewport()->set_pixel_ortho(layout, -1.0f, 1.0f);
  glColor3f(1.0f, 0.0f, 0.0f);
  glRectf(0.0f, 0.0f, 96.0f, 16.0f);  // a red band along the bottom
  glColor3f(0.0f, 0.5f, 1.0f);
  glRectf(0.0f, 48.0f, 8.0f, 64.0f);  // a blue block in the top-left corner
  end_frame();

  FrameImageC frame;
  ASSERT_TRUE(device_->capture_frame(frame));
  ASSERT_EQ(frame.width, 96);
  ASSERT_EQ(frame.height, 64);
  // In set_pixel_ortho y runs upward, while frame rows count down from the top. The block at y 48
  // to 64 is therefore in rows 0 to 15, and the band at y 0 to 16 in rows 48 to 63.
  const std::uint8_t* top_left = frame.pixel(0, 0);
  EXPECT_EQ(top_left[2], 255);
  EXPECT_EQ(frame.pixel(50, 63)[0], 255);  // bottom row, red
  // Row 30 lies between the two shapes, so it keeps the black of the clear.
  EXPECT_EQ(frame.pixel(50, 30)[0], 0);

  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("korv_capture_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "frame_000000.png").string();
  std::string error;
  ASSERT_TRUE(frame.write_png(path, &error)) << error;
  FrameImageC back;
  ASSERT_TRUE(read_png(path, back));
  EXPECT_EQ(back.width, frame.width);
  EXPECT_EQ(back.height, frame.height);
  // PNG is lossless, so every byte must match, alpha included.
  EXPECT_EQ(back.rgba, frame.rgba);
  std::filesystem::remove_all(folder);

  // Presenting comes after the capture, because the back buffer's contents are undefined once the
  // buffers are swapped.
  device_->present();
}

// Turning 33 rows upside down leaves row 16 where it is, with 16 rows on either side; this is the
// row a flip by pairs has no partner for.
TEST_F(FrameCapture, OddHeightKeepsTheMiddleRowsColours) {
  const Box2C layout(Vector2C(0.0f, 0.0f), Vector2C(33.0f, 33.0f));
  ASSERT_NE(open_window(33, 33, layout), nullptr);
  begin_frame(ColorC(1.0f, 0.0f, 0.0f, 1.0f));
  device_->get_viewport()->set_pixel_ortho(layout, -1.0f, 1.0f);
  glColor3f(0.0f, 0.0f, 1.0f);
  glRectf(0.0f, 16.0f, 33.0f, 17.0f);  // the middle row only
  end_frame();
  FrameImageC frame;
  ASSERT_TRUE(device_->capture_frame(frame));
  EXPECT_EQ(gltest::pixel_at(frame, 5, 16), rgb(0, 0, 255));
  EXPECT_EQ(gltest::pixel_at(frame, 5, 15), rgb(255, 0, 0));
  EXPECT_EQ(gltest::pixel_at(frame, 5, 17), rgb(255, 0, 0));
  // Exactly one row of 33 pixels differs from the red clear.
  EXPECT_EQ(gltest::count_not(frame, rgb(255, 0, 0)), 33);
}

TEST_F(FrameCapture, PngWritingReportsWhatWentWrong) {
  FrameImageC empty;
  std::string error;
  // An image without size or pixels is refused, and the reason is put into error.
  EXPECT_FALSE(empty.write_png("/tmp/never.png", &error));
  EXPECT_FALSE(error.empty());

  FrameImageC short_frame;
  short_frame.width = 4;
  short_frame.height = 4;
  // A 4 x 4 RGBA image needs 64 bytes. With only 10, writing it would read past the end, so it
  // must be refused.
  short_frame.rgba.resize(10);
  EXPECT_FALSE(short_frame.write_png("/tmp/never.png", &error));

  FrameImageC fine;
  fine.width = 1;
  fine.height = 1;
  fine.rgba = {1, 2, 3, 4};
  EXPECT_FALSE(fine.write_png("/nonexistent/folder/frame.png", &error));
  // The message has to name the path, so that a user can see which file failed.
  EXPECT_NE(error.find("/nonexistent/folder/frame.png"), std::string::npos);
}

}  // namespace
