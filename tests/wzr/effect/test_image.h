// A one-colour image importer for the effect's texture tests: bind_image makes a 2 x 2
// texture of its colour current and records how it was called.
#pragma once

#include "platform/opengl_functions.h"

#include <array>
#include <cstdint>

#include "animation/device/device_object.h"
#include "animation/files/image_importable.h"

namespace wzrtest {

// The texture is made at the first bind_image and not in the constructor, so an image can be
// created before an OpenGL context is current.
class TestImageC : public ImageImportableC {
 public:
  explicit TestImageC(std::array<std::uint8_t, 4> rgba) : rgba_(rgba) {}

  // Neither create makes a copy, so the class does not suit tests that take snapshots.
  TestImageC* create() override { return nullptr; }
  TestImageC* create(RestorableC*) override { return nullptr; }
  void copy(RestorableC*) override {}
  void restore(RestorableC*) override {}
  u32 save(ChunkSaverC*) override { return 0; }
  u32 load(ChunkLoaderC*) override { return 0; }
  const char* get_filename() override { return "test.png"; }
  void initialize(std::uint32_t, DeviceListC*, TimeBaseC*) override {}
  ClassIdentifierC get_class_id() override { return ClassIdentifierC(0x7E57, 1); }
  const char* get_class_name() override { return "Test Image"; }
  const char* get_info() override { return ""; }
  void eval_state(std::int32_t time, DeviceListC*, TimeBaseC*) override {
    ++eval_count;
    last_eval_time = time;
  }
  std::int32_t get_duration(TimeBaseC*) override { return 0; }
  float get_start_label(TimeBaseC*) override { return 0; }
  float get_end_label(TimeBaseC*) override { return 0; }
  ClassIdentifierC get_default_effect() override { return ClassIdentifierC(); }
  float get_width() override { return 2; }
  float get_height() override { return 2; }

  // Needs a current context. The texture is created once and reused by later calls, while the
  // counters and the last arguments are updated each time.
  void bind_image(DeviceObjectC* device, std::int32_t mode) override {
    ++bind_count;
    last_device = device;
    last_mode = mode;
    if (texture_ == 0) {
      glGenTextures(1, &texture_);
      glBindTexture(GL_TEXTURE_2D, texture_);
      std::array<std::uint8_t, 16> pixels;
      // Repeats the four colour bytes for the four texels: bytes 0 to 3 fill the first, 4 to 7 the
      // second.
      for (int i = 0; i < 16; ++i) {
        pixels[static_cast<std::size_t>(i)] = rgba_[static_cast<std::size_t>(i % 4)];
      }
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      // OpenGL's default minifying filter expects mipmaps; with level 0 alone the texture would be
      // incomplete and would not be sampled.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
  }

  int bind_count = 0;
  int eval_count = 0;
  // -1 tells an image that was not evaluated from one evaluated at time 0.
  std::int32_t last_eval_time = -1;
  DeviceObjectC* last_device = nullptr;
  std::int32_t last_mode = 0;

 protected:
  // Being protected, it rules out instances on the stack and a plain delete from a test.
  ~TestImageC() override = default;

 private:
  std::array<std::uint8_t, 4> rgba_;
  GLuint texture_ = 0;
};

}  // namespace wzrtest
