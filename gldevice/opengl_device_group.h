// What the OpenGL devices of one owner (a player, a test) share: the context that their
// own contexts share objects with, made on the first device window and deleted when
// the last goes; the count that numbers their window titles; whether their windows
// are drawn offscreen; and how many samples a pixel of their windows and offscreen
// buffers has. Devices of different groups share nothing. Main thread only.
#pragma once

#include <cstdint>

struct SDL_Window;

class OpenGLDeviceGroupC {
 public:
  explicit OpenGLDeviceGroupC(bool offscreen = false) : offscreen_(offscreen) {}
  OpenGLDeviceGroupC(const OpenGLDeviceGroupC&) = delete;
  OpenGLDeviceGroupC& operator=(const OpenGLDeviceGroupC&) = delete;
  // Devices hold their group, so when it goes no context of it is left.
  ~OpenGLDeviceGroupC() = default;

  // Windows on SDL's offscreen video driver: nothing is shown. It takes effect when a
  // device of the group is the first to start SDL's video in the process.
  bool is_offscreen() const { return offscreen_; }
  void set_offscreen(bool offscreen) { offscreen_ = offscreen; }

  // Multisampling (smooth edges): 0 or 1 draws one sample a pixel, the default pixel
  // format; 2 to kLargestSamples ask for that many. Windows made after this take it,
  // offscreen buffers when they are made next.
  static constexpr std::int32_t kLargestSamples = 16;
  std::int32_t get_samples() const { return samples_; }
  void set_samples(std::int32_t samples) { samples_ = samples > 1 ? samples : 0; }

  // The number in the next window's title: the successful device starts so far.
  std::int32_t get_window_number() const { return window_number_; }
  void count_window() { ++window_number_; }

  // Makes the shared context on window when there is none yet, else makes it current
  // there, so that a context made next shares its objects. False (logged) on failure.
  bool enter(SDL_Window* window);
  // A device context now shares the group's objects.
  void add_user() { ++users_; }
  // One user fewer when user is true; the shared context goes when none is left.
  void leave(bool user);

  std::int32_t get_user_count() const { return users_; }
  bool has_shared_context() const { return shared_context_ != nullptr; }

 private:
  bool offscreen_ = false;
  std::int32_t samples_ = 0;
  std::int32_t window_number_ = 0;
  void* shared_context_ = nullptr;
  std::int32_t users_ = 0;
};
