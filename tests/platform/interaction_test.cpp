// Who may be asked: batch and headless runs never, a display or a terminal only outside
// them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/interaction.h"

namespace {

// Sets or clears the variables that decide, and puts the old values back at the end.
class EnvironmentC {
 public:
  EnvironmentC() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~EnvironmentC() {
    for (const auto& [name, value] : saved_) {
      set(name, value ? value->c_str() : nullptr);
    }
  }
  static void set(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  static constexpr const char* kNames[] = {"KORV_BATCH", "KORV_HEADLESS", "SDL_VIDEODRIVER",
                                           "DISPLAY", "WAYLAND_DISPLAY"};

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Interaction, BatchAndHeadlessRunsHaveNobodyAtTheDisplay) {
  EnvironmentC environment;
  struct Case {
    const char* what;
    const char* values[5];  // in EnvironmentC::kNames order; null unsets
    bool batch;
    bool display;
  };
  const Case cases[] = {
      {"a desktop session", {nullptr, nullptr, nullptr, ":0", nullptr}, false, true},
      {"wayland", {nullptr, nullptr, nullptr, nullptr, "wayland-0"}, false, true},
      {"no display at all", {nullptr, nullptr, nullptr, nullptr, nullptr}, false, false},
      {"an empty display name", {nullptr, nullptr, nullptr, "", nullptr}, false, false},
      {"batch set by a person", {"1", nullptr, nullptr, ":0", nullptr}, true, false},
      {"headless", {nullptr, "1", nullptr, ":0", nullptr}, true, false},
      {"offscreen video", {nullptr, nullptr, "offscreen", ":0", nullptr}, true, false},
      {"dummy video", {nullptr, nullptr, "dummy", ":0", nullptr}, true, false},
      {"x11 video", {nullptr, nullptr, "x11", ":0", nullptr}, false, true},
      {"batch set to 0", {"0", "0", nullptr, ":0", nullptr}, false, true},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) {
      EnvironmentC::set(EnvironmentC::kNames[i], c.values[i]);
    }
    EXPECT_EQ(korv::batch_run(), c.batch) << c.what;
    EXPECT_EQ(korv::person_at_display(), c.display) << c.what;
  }
  // Headless never asks on the terminal either, whatever standard input is.
  EnvironmentC::set("KORV_HEADLESS", "1");
  EXPECT_FALSE(korv::person_at_terminal());
  EXPECT_EQ(korv::ask_on_terminal("question? "), std::nullopt);
  // A batch run with a display named puts up no box: the question returns at once.
  EnvironmentC::set("DISPLAY", ":0");
  EXPECT_EQ(korv::ask_on_display("question?", "caption", {"Yes", "No"}), std::nullopt);
}

}  // namespace
