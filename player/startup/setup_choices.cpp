#include "player/startup/setup_choices.h"

#include <cstdlib>
#include <cstring>

#include "gldevice/headless.h"
#include "platform/debug_log.h"

namespace {

constexpr ScreenSizeC kResolutions[kResolutionCount] = {
    {400, 300}, {512, 384}, {640, 480}, {800, 600}, {1024, 768},
    {1152, 864}, {1280, 960}, {1280, 1024}, {1600, 1200},
};

bool env_is(const char* name, const char* value) {
  const char* actual = std::getenv(name);
  return actual != nullptr && std::strcmp(actual, value) == 0;
}

}  // namespace

SetupChoicesC& setup_choices() {
  static SetupChoicesC choices;
  return choices;
}

ScreenSizeC full_screen_size(std::uint32_t resolution_index) {
  return resolution_index < kResolutionCount ? kResolutions[resolution_index] : ScreenSizeC{};
}

bool run_setup() {
  SetupChoicesC& choices = setup_choices();
  if (env_is("KORV_HEADLESS", "1")) {
    korv::apply_headless_environment();
  }
  if (env_is("KORV_SETUP", "fullscreen")) {
    choices.full_screen = true;
    return true;
  }
  if (env_is("KORV_SETUP", "window")) {
    choices.full_screen = false;
    return true;
  }
  const char* setup = std::getenv("KORV_SETUP");
  if (setup != nullptr && setup[0] != '\0') {
    korv::debug_logf("KORV_SETUP=%s is neither window nor fullscreen: ignored\n", setup);
  }
  // The setup dialog's place: until it exists the run plays in a window.
  choices.full_screen = false;
  return true;
}
