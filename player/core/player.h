// PlayerC plays one document: it owns the class registry, the loaded document (scene,
// file list, devices), the time base while playing, the demo clock and the frame loop.
// demo's start-up code fills its registry, hands it the music and the document and
// calls run; korv play does the same with loose files, and korv render drives the
// frames itself through start_playback, draw_frame and finish_playback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/document_access.h"
#include "engine/registry/class_registry.h"
#include "player/core/demo_clock.h"
#include "player/sound/music.h"
#include "scenes/scene_classes.h"

class GraphicsDeviceC;
class OpenGLDeviceGroupC;
class TimeBaseC;

using i32 = std::int32_t;

// The control identifier of the device window.
inline constexpr u32 kPlayerDeviceControlId = 123;

class PlayerC {
 public:
  // Told the loading fraction (0 to 1) while the document loads; it may hold its owner.
  using ProgressCallback = std::function<void(float fraction)>;
  // Where the player's and the document reader's messages go (text, caption); by
  // default the player's message boxes.
  using MessageCallback = std::function<void(const char* text, const char* caption)>;

  PlayerC();
  PlayerC(const PlayerC&) = delete;
  PlayerC& operator=(const PlayerC&) = delete;
  // Releases the document (scene, file list, devices) and the time base, then the
  // registry unloads the modules its folder scan loaded.
  ~PlayerC();

  // Stores the flag and the instance handle, makes the empty device list and registers
  // the built-in scene classes ("Scene", "Scene to Image", "Scene Effect"). Always true.
  bool initialise(void* instance, bool full_screen);
  // The in-memory MP3 stream; not copied, it must outlive the run.
  void set_music_data(const void* data, i32 size);
  // The full-screen size; 0 takes the document's layout size.
  void set_screen_size(i32 width, i32 height);
  void set_progress_callback(ProgressCallback callback);
  void set_message_callback(MessageCallback callback);
  // The device windows on SDL's offscreen video driver: nothing is shown. Takes effect
  // when the player's devices are the first to start SDL's video.
  void set_offscreen(bool offscreen);
  // Samples per pixel of the device windows and offscreen buffers (smooth edges); 0 or
  // 1: one, the default pixel format. Takes effect when the devices start.
  void set_samples(i32 samples);
  // What the player's OpenGL devices share (context objects, title numbers).
  OpenGLDeviceGroupC& get_device_group() { return *device_group_; }

  // 0 when the document loaded. Otherwise a "Load Error" box said why and the result is
  // the opening's code (3 cannot open, 6 wrong format) or the reader's.
  i32 load_document_file(const char* path);
  // 3 at once, without a box and leaving no document, for null bytes or size 0.
  i32 load_document_memory(const void* data, i32 size);
  // Why the music given does not play, after start_playback (empty when it plays or
  // there is none): the demo then runs on the steady clock.
  const std::string& music_failure() const { return music_.failure(); }
  // The texts the last load collected: for a file that could not be opened, why
  // ("not a regular file: a FIFO").
  const std::vector<std::string>& last_load_errors() const { return last_load_errors_; }

  // Plays the loaded document once from the start position to the scene's length, or
  // until the device window asks to quit; then releases the document and closes the
  // sound. 0 after playback, -1 when there is no document or no device could start.
  i32 run();

  ClassRegistryC& get_class_registry() { return registry_; }

  // Beyond the demo: where the clock starts (ticks), and the window's size instead of
  // the layout size (0 keeps the layout size). Used by korv.
  void set_start_position(i32 ticks) { clock_start_position_ = ticks; }
  void set_window_size(i32 width, i32 height);
  // Frames drawn since the last start_playback.
  std::uint64_t get_frame_count() const { return frame_count_; }
  // The document being played (null before a load and after a run).
  DocumentC* get_document() const { return document_.get(); }

  // run in three steps, for callers that choose the frame times themselves. start_playback
  // does everything before the frame loop but the clock (no music when with_music is
  // false) and returns 0, or -1 after shutting down again.
  i32 start_playback(bool with_music);
  // Draws one frame at scene time (ticks); before_present sees the finished back buffer.
  void draw_frame(i32 time, const std::function<void(GraphicsDeviceC*)>& before_present = {});
  void finish_playback();
  GraphicsDeviceC* get_graphics_device() const { return graphics_device_; }
  // The time base while playing (null otherwise): for callers that evaluate the scene
  // into a target of their own.
  TimeBaseC* get_time_base() const { return time_base_.get(); }

  // For a frame loop of the caller's own (korv play): the demo clock over the music
  // that start_playback opened, started with start_clock.
  void start_clock() { clock_.start(clock_start_position_, ticks_per_second_); }
  DemoClockC& get_clock() { return clock_; }
  double get_ticks_per_second() const { return ticks_per_second_; }
  // While playing: reads a document from memory and, when it loads, puts its scene and
  // files in place of the playing ones, keeping the devices and their window; the
  // clock keeps its scene time. Otherwise the playing document stays and error says
  // why. 0 when the new document plays.
  i32 reload_document_memory(const void* data, i32 size, std::string& error);

 private:
  bool has_document() const;
  void set_document_access();
  double scene_ticks_per_second() const;
  bool start_devices();
  i32 ticks_at(i32 milliseconds) const;
  void show_load_failure(const DocumentLoadReportC& report, const std::string& source);
  void show_message(const char* text, const char* caption) const;
  DocumentC& document();

  // What the built-in scene classes' objects share; they go with the document.
  SceneClassesC scene_classes_;
  // Declared before the document so the modules of the folder scan are unloaded after
  // the document released every object they made.
  ClassRegistryC registry_;
  std::unique_ptr<DocumentC> document_;
  bool document_present_ = false;
  std::vector<std::string> last_load_errors_;
  std::unique_ptr<TimeBaseC> time_base_;
  DocumentAccessC access_;
  // The music before the clock that follows it.
  MusicC music_;
  DemoClockC clock_{music_};
  void* instance_ = nullptr;
  bool full_screen_ = false;
  i32 clock_start_position_ = 0;
  double ticks_per_second_ = 0.0;
  const void* music_data_ = nullptr;
  i32 music_data_size_ = 0;
  i32 full_screen_width_ = 0;
  i32 full_screen_height_ = 0;
  i32 window_width_ = 0;
  i32 window_height_ = 0;
  ProgressCallback progress_;
  MessageCallback message_;
  std::shared_ptr<OpenGLDeviceGroupC> device_group_;
  GraphicsDeviceC* graphics_device_ = nullptr;
  bool music_opened_ = false;
  std::uint64_t frame_count_ = 0;
};
