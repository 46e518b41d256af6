/*
 * Loads a demo document, starts its graphics devices and draws its scene until the length is
 * reached or the window asks to quit. start_playback builds the time base, points access_ at the
 * document's parts, opens the music, starts the devices and initialises the content, in that
 * order. run adds the clock and the event loop around draw_frame. finish_playback takes everything
 * down, the document included, so playing again needs another load. reload_document_memory instead
 * swaps new content in under the running devices.
 */
#include "player/core/player.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "animation/device/graphics_device.h"
#include "animation/device/viewport.h"
#include "animation/effects/effect_base.h"
#include "animation/math/box2.h"
#include "animation/math/color.h"
#include "animation/time/time_base.h"
#include "gldevice/opengl_device.h"
#include "platform/debug_log.h"
#include "platform/printable_text.h"
#include "player/window/device_window.h"
#include "player/window/player_message.h"

namespace {

constexpr u32 kClearAll = 15;

}  // namespace

PlayerC::PlayerC() : device_group_(std::make_shared<OpenGLDeviceGroupC>()) {}

PlayerC::~PlayerC() {
  // Released by hand because members die in reverse order of declaration: left to that, the device
  // group, the music and access_ would go before the document.
  document_.reset();
  time_base_.reset();
}

bool PlayerC::initialise(void* instance, bool full_screen) {
  full_screen_ = full_screen;
  instance_ = instance;
  document_ = std::make_unique<DocumentC>();
  document_present_ = false;
  // The built-in scene classes come after the device driver and the modules.
  scene_classes_.register_with(registry_);
  return true;
}

void PlayerC::set_music_data(const void* data, i32 size) {
  music_data_ = data;
  music_data_size_ = size;
}

void PlayerC::set_screen_size(i32 width, i32 height) {
  full_screen_width_ = width;
  full_screen_height_ = height;
}

void PlayerC::set_window_size(i32 width, i32 height) {
  window_width_ = width;
  window_height_ = height;
}

void PlayerC::set_progress_callback(ProgressCallback callback) { progress_ = std::move(callback); }

void PlayerC::set_message_callback(MessageCallback callback) { message_ = std::move(callback); }

void PlayerC::set_offscreen(bool offscreen) { device_group_->set_offscreen(offscreen); }

void PlayerC::set_samples(i32 samples) { device_group_->set_samples(samples); }

void PlayerC::show_message(const char* text, const char* caption) const {
  if (message_) {
    message_(text, caption);
    return;
  }
  // Load errors carry an icon; the device boxes are plain.
  const bool plain = std::string_view(caption) == "Error";
  show_player_message(text, caption,
                      plain ? korv::MessageBoxIcon::none : korv::MessageBoxIcon::error);
}

DocumentC& PlayerC::document() {
  // finish_playback drops the document, so the next load makes a new one here. Both callbacks are
  // handed over on each call, so one set after initialise still reaches the next load.
  if (!document_) {
    document_ = std::make_unique<DocumentC>();
  }
  document_->set_message_box(
      [this](const char* text, const char* caption) { show_message(text, caption); });
  document_->set_progress_callback(progress_);
  return *document_;
}

void PlayerC::show_load_failure(const DocumentLoadReportC& report, const std::string& source) {
  last_load_errors_ = report.errors;
  // Takes a failing code and a text to show the box. A failure without a text only gets its
  // collected errors logged below.
  if (report.result != CHUNK_OK && !report.failure_text.empty()) {
    show_message(report.failure_text.c_str(), "Load Error");
    // Why the file could not be opened is no part of the box's fixed text.
    if (report.result == CHUNK_NOT_OPEN) {
      for (const std::string& text : report.errors) {
        korv::debug_logf("Load: %s: %s\n", korv::printable_text(source).c_str(), text.c_str());
      }
    }
    return;
  }
  // A load that succeeded shows no box; what it skipped goes to the debug log.
  for (const std::string& text : report.errors) {
    korv::debug_logf("Load: %s\n", text.c_str());
  }
}

i32 PlayerC::load_document_file(const char* path) {
  const DocumentLoadReportC report = document().load_file(path, &registry_);
  // Set after a failed load too: has_document still asks for a scene and a file list before
  // anything plays.
  document_present_ = true;
  // A null path becomes an empty string, since building a std::string from a null pointer is
  // undefined.
  show_load_failure(report, path != nullptr ? path : "");
  return static_cast<i32>(report.result);
}

i32 PlayerC::load_document_memory(const void* data, i32 size) {
  if (data == nullptr || size <= 0) {
    // Clears what an earlier load left, so that start_playback answers -1 instead of playing the
    // previous document.
    document().new_document();
    document_present_ = false;
    return static_cast<i32>(CHUNK_NOT_OPEN);
  }
  const DocumentLoadReportC report =
      document().load_memory(data, static_cast<u32>(size), &registry_);
  document_present_ = true;
  show_load_failure(report, "the document in memory");
  return static_cast<i32>(report.result);
}

bool PlayerC::has_document() const {
  // The pointer alone proves nothing, because initialise and document() also make empty documents.
  // start_playback and reload_document_memory rely on this test before they dereference the scene.
  return document_ && document_present_ && document_->get_scene() != nullptr &&
         document_->get_file_list() != nullptr;
}

bool PlayerC::start_devices() {
  SceneC* scene = document_->get_scene();
  DeviceListC* devices = document_->get_device_list();
  const i32 layout_width = scene->get_layout_width();
  const i32 layout_height = scene->get_layout_height();
  for (u32 i = 0; i < devices->get_device_count(); ++i) {
    DeviceObjectC* device = devices->get_device(i);
    if (device == nullptr ||
        device->get_super_class_id() != SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE)) {
      continue;
    }
    auto* graphics = static_cast<GraphicsDeviceC*>(device);
    // The group has to be in place before init_device below, as it carries what set_offscreen and
    // set_samples chose.
    if (auto* opengl = dynamic_cast<OpenGLDeviceC*>(graphics)) {
      opengl->set_device_group(device_group_);
    }
    if (auto* viewport =
            static_cast<ViewportC*>(graphics->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)))) {
      const Box2C layout(Vector2C(0.0f, 0.0f),
                         Vector2C(static_cast<float>(layout_width), static_cast<float>(layout_height)));
      viewport->set_layout(layout);
      viewport->set_reference_layout(layout);
    }
    // Depth 0: the device takes the desktop's colour depth.
    if (full_screen_) {
      // One zero side replaces both: 1024 x 0 with a 640 x 480 layout gives 640 x 480, never a mix
      // of the two sizes.
      if (full_screen_width_ == 0 || full_screen_height_ == 0) {
        full_screen_width_ = layout_width;
        full_screen_height_ = layout_height;
      }
      // When a device fails here, those started earlier in the loop are left as they are;
      // start_playback answers the false with finish_playback, which releases them with the
      // document.
      if (!graphics->init_device(instance_, nullptr, kPlayerDeviceControlId,
                                 DEVICE_WINDOW_FULL_SCREEN, full_screen_width_,
                                 full_screen_height_, 0, &access_)) {
        show_message("Could not initialise graphics device (init fullscreen).", "Error");
        return false;
      }
    } else {
      // The window has the layout's size; the resolution of the setup is for full screen.
      const bool own_size = window_width_ > 0 && window_height_ > 0;
      if (!graphics->init_device(instance_, nullptr, kPlayerDeviceControlId,
                                 DEVICE_WINDOW_TOP_LEVEL, own_size ? window_width_ : layout_width,
                                 own_size ? window_height_ : layout_height, 0, &access_)) {
        show_message("Could not initialise graphics device (init windowed).", "Error");
        return false;
      }
    }
  }
  return true;
}

i32 PlayerC::start_playback(bool with_music) {
  frame_count_ = 0;
  // This failure changes nothing but the frame count. The later ones go through finish_playback
  // and so lose the document as well.
  if (!has_document()) {
    return -1;
  }
  SceneC* scene = document_->get_scene();
  time_base_ = std::make_unique<TimeBaseC>(scene->get_beats_per_minute(),
                                           scene->get_beat_subdivision(),
                                           scene->get_time_setting_b());
  // Must come before start_devices and initialize_all, since init_device receives access_ and the
  // initialisation runs through it.
  set_document_access();
  if (with_music) {
    // Without music the demo plays on the counter clock.
    music_.open(music_data_, music_data_size_, document_->get_music_file_name());
    // Set whether or not the music could be opened, so that finish_playback answers this open with
    // one close.
    music_opened_ = true;
  }
  if (!start_devices()) {
    finish_playback();
    return -1;
  }
  access_.initialize_all(INITIALIZE_REASON_START);
  graphics_device_ = static_cast<GraphicsDeviceC*>(
      document_->get_device_list()->find_device_by_super_class(
          SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE)));
  // start_devices also returns true when the list holds no graphics device at all; that case ends
  // here.
  if (graphics_device_ == nullptr) {
    finish_playback();
    return -1;
  }
  ticks_per_second_ = scene_ticks_per_second();
  return 0;
}

void PlayerC::set_document_access() {
  // Has to run again whenever the document's content is exchanged, as the reload does after its
  // swap; finish_playback sets the same three to null.
  access_.set_scene(document_->get_scene());
  access_.set_file_list(document_->get_file_list());
  access_.set_device_list(document_->get_device_list());
}

double PlayerC::scene_ticks_per_second() const {
  SceneC* scene = document_->get_scene();
  return clock_ticks_per_second(scene->get_beats_per_minute(), scene->get_beat_subdivision());
}

i32 PlayerC::reload_document_memory(const void* data, i32 size, std::string& error) {
  if (graphics_device_ == nullptr || !has_document()) {
    error = "nothing is playing";
    return -1;
  }
  if (data == nullptr || size <= 0) {
    error = "the document is empty";
    return static_cast<i32>(CHUNK_NOT_OPEN);
  }
  // The new document's own devices are never started: it plays on the running ones.
  DocumentC loaded;
  // A message the reader would have put in a box lands in the caller's error text instead.
  loaded.set_message_box([&error](const char* text, const char*) { error = text; });
  // Reading goes into a separate document, so a failure returns before the playing one has been
  // touched.
  const DocumentLoadReportC report = loaded.load_memory(data, static_cast<u32>(size), &registry_);
  if (report.result != CHUNK_OK) {
    error = report.failure_text.empty() ? "the document cannot be read" : report.failure_text;
    return static_cast<i32>(report.result);
  }
  graphics_device_->activate();
  document_->swap_content(loaded);
  set_document_access();
  // The old scene and files go with loaded, while the context they used is current.
  SceneC* scene = document_->get_scene();
  // The new scene may have another tempo, and ticks_at converts with the values held in the time
  // base.
  time_base_ = std::make_unique<TimeBaseC>(scene->get_beats_per_minute(),
                                           scene->get_beat_subdivision(),
                                           scene->get_time_setting_b());
  access_.initialize_all(INITIALIZE_REASON_START);
  const double ticks_per_second = scene_ticks_per_second();
  // Comparing doubles exactly works here because both come from the same calculation: an unchanged
  // tempo gives the same value, and the clock is left alone.
  if (ticks_per_second != ticks_per_second_) {
    clock_.set_ticks_per_second(ticks_per_second);
    ticks_per_second_ = ticks_per_second;
  }
  // Removes a message the reader may have left during a load that succeeded in the end.
  error.clear();
  return 0;
}

i32 PlayerC::ticks_at(i32 milliseconds) const {
  return milliseconds_to_ticks(milliseconds, time_base_->beats_per_minute,
                               time_base_->beat_subdivision);
}

void PlayerC::draw_frame(i32 time, const std::function<void(GraphicsDeviceC*)>& before_present) {
  SceneC* scene = document_->get_scene();
  GraphicsDeviceC* device = graphics_device_;
  time_base_->set_playing(1);
  device->activate();
  device->begin_scene();
  const float* background = scene->get_background_colour();
  device->clear_device(kClearAll,
                       ColorC(background[0], background[1], background[2], background[3]), 1.0f,
                       0);
  // The pair keeps state changes made by the scene from reaching before_present and the next
  // frame.
  device->push_state();
  scene->evaluate(time, document_->get_device_list(), time_base_.get());
  device->pop_state();
  device->end_scene();
  // Has to come before present, because the content of a back buffer is undefined once it has been
  // swapped.
  if (before_present) {
    before_present(device);
  }
  device->present();
  if (++frame_count_ == 1) {
    korv::debug_log("first frame presented\n");
  }
}

i32 PlayerC::run() {
  if (start_playback(true) != 0) {
    return -1;
  }
  start_clock();
  const i32 length = document_->get_scene()->get_length();
  void* window = graphics_device_->get_hwnd();
  // What a party's organisers look at (korv check reads it from the debug log): the
  // frames drawn, the longest of them and the time played against the production's.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  Clock::duration longest_frame{};
  std::int64_t frames = 0;
  bool ended_by_request = false;
  for (;;) {
    const DeviceWindowEventC event = poll_device_window(window);
    if (event == DeviceWindowEventC::quit) {
      ended_by_request = true;
      break;
    }
    // Goes straight back for the next event, so waiting events are used up before another frame is
    // drawn.
    if (event == DeviceWindowEventC::handled) {
      continue;
    }
    // Scene time follows the clock, not the number of frames: after a slow frame the next one
    // jumps ahead and the demo keeps its pace.
    const i32 time = ticks_at(clock_.read());
    // The length itself is not drawn: with a length of 1000 ticks, 999 is the last time that can
    // show.
    if (time >= length) {
      break;
    }
    const Clock::time_point frame_start = Clock::now();
    draw_frame(time);
    longest_frame = std::max(longest_frame, Clock::now() - frame_start);
    ++frames;
  }
  const auto milliseconds = [](Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
  };
  // The planned time is the length over the tick rate: 4800 ticks at 96 per second give 50000 ms.
  // A rate of 0 prints 0.0 instead of dividing by it.
  korv::debug_logf("playback %s: %lld frames in %.1f ms of %.1f ms, longest frame %.1f ms\n",
                   ended_by_request ? "ended" : "finished", static_cast<long long>(frames),
                   milliseconds(Clock::now() - started),
                   ticks_per_second_ > 0.0 ? 1000.0 * length / ticks_per_second_ : 0.0,
                   milliseconds(longest_frame));
  finish_playback();
  return 0;
}

void PlayerC::finish_playback() {
  // Failed starts end here too, so this also runs with no graphics device found and no music
  // opened.
  music_.stop();
  // A borrowed pointer into the document's device list, so it is cleared before the document goes,
  // like the three in access_.
  graphics_device_ = nullptr;
  access_.set_scene(nullptr);
  access_.set_file_list(nullptr);
  access_.set_device_list(nullptr);
  // The scene goes first, then the file list, then the devices with their windows.
  document_.reset();
  document_present_ = false;
  time_base_.reset();
  // The windows are gone and the music stopped: what a person sees of the end. Closing
  // the sound library waits for its output thread's last period.
  korv::debug_log("playback closed\n");
  if (music_opened_) {
    music_.close();
    music_opened_ = false;
  }
}
