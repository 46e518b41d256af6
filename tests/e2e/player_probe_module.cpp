// Effects for the player's end-to-end tests, as a plug-in module a copy of demo finds in
// its plugins folder. They store themselves like the document test effect, so tests
// write documents with that class under these identifiers.
//   "Probe Effect"  appends "init <reason>" and "eval <time> <width>x<height>" (the
//                   device viewport's size) to the file KORV_PROBE_LOG names.
//   "Escape Effect" presses Escape in the device window at its first frame.
//   "Slow Importer" takes 100 ms to load each file record and appends "load" to the
//                   probe log; with KORV_PROBE_ESCAPE=1 the first one loaded presses
//                   Escape (in the event queue: no window has the keyboard while loading
//                   headless), so a load of many is a long load with Escape waiting from
//                   its first step.
//   "Layout Marks Effect" fills the document's layout with grey and marks its corners
//                   (red top left, green top right, blue bottom left, yellow bottom
//                   right), so a picture of the screen shows where the layout went.
#include <SDL.h>
#include "platform/opengl_functions.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "animation/device/device_list.h"
#include "animation/device/graphics_device.h"
#include "animation/device/viewport.h"
#include "animation/math/box2.h"
#include "animation/plugin/plugin_export.h"
#include "tests/e2e/player_probe_ids.h"
#include "tests/support/document_test_classes.h"

namespace {

using document_test::DocTestDescC;
using document_test::DocTestEffectC;
using document_test::DocTestImporterC;

void append_probe_line(const char* line) {
  const char* path = std::getenv("KORV_PROBE_LOG");
  if (path == nullptr || path[0] == '\0') {
    return;
  }
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fputs(line, file);
    std::fclose(file);
  }
}

GraphicsDeviceC* graphics_device(DeviceListC* devices) {
  return devices != nullptr ? static_cast<GraphicsDeviceC*>(devices->find_device_by_super_class(
                                  SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE)))
                            : nullptr;
}

class ProbeEffectC : public DocTestEffectC {
 public:
  using DocTestEffectC::DocTestEffectC;
  ProbeEffectC* create() override { return new ProbeEffectC(get_class_id(), get_class_name()); }

  void initialize(u32 reason, DeviceListC*, TimeBaseC*) override {
    char line[64];
    std::snprintf(line, sizeof line, "init %u\n", reason);
    append_probe_line(line);
  }
  void eval_state(i32 time, DeviceListC* devices, TimeBaseC*) override {
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (GraphicsDeviceC* device = graphics_device(devices)) {
      if (auto* viewport = static_cast<ViewportC*>(
              device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)))) {
        width = viewport->get_width();
        height = viewport->get_height();
      }
    }
    char line[96];
    std::snprintf(line, sizeof line, "eval %d %dx%d\n", time, width, height);
    append_probe_line(line);
  }
};

class EscapeEffectC : public DocTestEffectC {
 public:
  using DocTestEffectC::DocTestEffectC;
  EscapeEffectC* create() override { return new EscapeEffectC(get_class_id(), get_class_name()); }

  void eval_state(i32, DeviceListC* devices, TimeBaseC*) override {
    GraphicsDeviceC* device = graphics_device(devices);
    if (pressed_ || device == nullptr || device->get_hwnd() == nullptr) {
      return;
    }
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(device->get_hwnd()));
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_ESCAPE;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&key);
    pressed_ = true;
    append_probe_line("escape\n");
  }

 private:
  bool pressed_ = false;
};

class SlowImporterC : public DocTestImporterC {
 public:
  using DocTestImporterC::DocTestImporterC;
  SlowImporterC* create() override { return new SlowImporterC(get_class_id(), get_class_name()); }
  SlowImporterC* create(RestorableC* origin) override {
    return new SlowImporterC(origin, get_class_id(), get_class_name());
  }

  u32 load(ChunkLoaderC* loader) override {
    const u32 result = DocTestImporterC::load(loader);
    static bool pressed = false;
    const char* press = std::getenv("KORV_PROBE_ESCAPE");
    if (!pressed && press != nullptr && press[0] == '1') {
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.state = SDL_PRESSED;
      key.key.keysym.sym = SDLK_ESCAPE;
      key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
      pressed = SDL_WasInit(SDL_INIT_EVENTS) != 0 && SDL_PushEvent(&key) == 1;
      append_probe_line(pressed ? "escape\n" : "no event queue\n");
    }
    append_probe_line("load\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return result;
  }
};

class LayoutMarksEffectC : public DocTestEffectC {
 public:
  using DocTestEffectC::DocTestEffectC;
  LayoutMarksEffectC* create() override {
    return new LayoutMarksEffectC(get_class_id(), get_class_name());
  }

  void eval_state(i32, DeviceListC* devices, TimeBaseC*) override {
    GraphicsDeviceC* device = graphics_device(devices);
    auto* viewport = device != nullptr ? static_cast<ViewportC*>(device->query_interface(
                                             SuperClassIdC(SUPERCLASS_VIEWPORT)))
                                       : nullptr;
    if (viewport == nullptr) {
      return;
    }
    // The layout becomes the unit square, y up.
    viewport->set_ortho(viewport->get_reference_layout(), 0, 1, 1, 0, -1, 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    auto square = [](float x0, float y0, float x1, float y1, float r, float g, float b) {
      glColor3f(r, g, b);
      glBegin(GL_QUADS);
      glVertex2f(x0, y0);
      glVertex2f(x1, y0);
      glVertex2f(x1, y1);
      glVertex2f(x0, y1);
      glEnd();
    };
    square(0, 0, 1, 1, 0.5f, 0.5f, 0.5f);
    constexpr float kMark = 0.1f;
    square(0, 1 - kMark, kMark, 1, 1, 0, 0);
    square(1 - kMark, 1 - kMark, 1, 1, 0, 1, 0);
    square(0, 0, kMark, kMark, 0, 0, 1);
    square(1 - kMark, 0, 1, kMark, 1, 1, 0);
  }
};

DocTestDescC<ProbeEffectC> probe_desc{player_probe::kProbeEffectId, "Probe Effect",
                                      SUPERCLASS_EFFECT, CLASS_TYPE_EFFECT};
DocTestDescC<EscapeEffectC> escape_desc{player_probe::kEscapeEffectId, "Escape Effect",
                                        SUPERCLASS_EFFECT, CLASS_TYPE_EFFECT};
DocTestDescC<SlowImporterC> slow_importer_desc{player_probe::kSlowImporterId, "Slow Importer",
                                               SUPERCLASS_IMPORTER, CLASS_TYPE_IMPORTER};
DocTestDescC<LayoutMarksEffectC> layout_marks_desc{player_probe::kLayoutMarksEffectId,
                                                   "Layout Marks Effect", SUPERCLASS_EFFECT,
                                                   CLASS_TYPE_EFFECT};

}  // namespace

KORV_PLUGIN_EXPORTS("player_probe.so - player test effects", &probe_desc, &escape_desc,
                    &layout_marks_desc, &slow_importer_desc)
