// The choices the setup dialog makes for the run (full screen or window, and the
// full-screen resolution), the resolution table, and how a run without a person makes
// them: KORV_SETUP=window|fullscreen answers the dialog, KORV_HEADLESS=1 (or SDL's
// offscreen or dummy video driver) draws offscreen and shows no dialog and no boxes.
// After "play" the dialog's window stays as the loading window until the document
// is loaded; the run's SetupStepC holds both.
#pragma once

#include <cstdint>
#include <memory>

class SetupDialogC;

struct SetupChoicesC {
  bool full_screen = false;
  std::uint32_t resolution_index = 3;
  // KORV_HEADLESS=1: the devices draw offscreen.
  bool offscreen = false;
};

struct ScreenSizeC {
  std::int32_t width = 640;
  std::int32_t height = 480;
};

inline constexpr std::uint32_t kResolutionCount = 9;
// The full-screen size of a resolution index; 640 x 480 for an index past the table.
ScreenSizeC full_screen_size(std::uint32_t resolution_index);

enum class SetupOutcomeC {
  play,        // the choices are made: load and play
  exit,        // "exit", Escape or closing the dialog: end with 0, nothing loaded
  no_display,  // no person can be asked: one line on stderr said so
};

// The setup of one run: the choices, and the dialog that made them, which stays as the
// loading window.
class SetupStepC {
 public:
  SetupStepC();
  ~SetupStepC();
  SetupStepC(const SetupStepC&) = delete;
  SetupStepC& operator=(const SetupStepC&) = delete;

  // Asks for the run's choices. KORV_SETUP and headless runs answer without a person
  // (headless runs play in a window); otherwise the setup dialog asks.
  SetupOutcomeC run();
  const SetupChoicesC& choices() const { return choices_; }

  // The loading window after "play" in the setup dialog: the loading fraction (0 to 1)
  // repaints it; closing removes it. Both do nothing when no dialog was shown. The
  // load runs on this thread and reports its progress between its steps, so that is
  // when the window's events are taken: false when Escape was pressed by then, in the
  // loading window or (without one, as headless) in the event queue.
  bool show_loading_progress(float fraction);
  void close_loading_window();

 private:
  SetupOutcomeC ask_in_dialog();

  SetupChoicesC choices_;
  std::unique_ptr<SetupDialogC> dialog_;
};
