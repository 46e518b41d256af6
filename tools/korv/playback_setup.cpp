/*
 * Prepares a player for a command-line run and turns its arguments and failures into plain values
 * and text. set_up_player configures the player, fills its class registry with modules and returns
 * what went wrong as warnings, so the caller decides what to print. The parse functions are
 * independent of the player: they report bad text by returning false, and their output counts only
 * when they return true.
 */
#include "tools/korv/playback_setup.h"

#include <charconv>
#include <filesystem>

#include "gldevice/headless.h"
#include "platform/executable.h"
#include "platform/folder.h"
#include "platform/printable_text.h"
#include "player/core/player.h"
#include "player/startup/module_loading.h"

namespace {

constexpr std::int32_t kLargestSide = 16384;

// The error_code overload makes an unreadable or missing path come back as false instead of
// throwing.
bool file_exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string document_load_failure(const PlayerC& player, const std::string& path,
                                  std::int32_t result, const std::vector<std::string>& messages) {
  const std::vector<std::string>& errors = player.last_load_errors();
  // The player's first load error is used only for a file that did not open; with none recorded,
  // the choice falls through to the last message, then to the fixed text.
  const std::string reason = result == CHUNK_NOT_OPEN && !errors.empty() ? errors.front()
                             : messages.empty() ? std::string("no document")
                                                : messages.back();
  return "loading " + korv::printable_text(path) + " failed: " + reason;
}

PlaybackSetupC set_up_player(PlayerC& player, bool with_sound, std::string folder) {
  PlaybackSetupC setup;
  player.set_offscreen(korv::headless_requested());
  if (folder.empty()) {
    folder = korv::executable_folder();
  }
  ModuleSetStepsC steps;
  if (with_sound) {
    // The lambda holds folder and setup by reference, so it must run before this function returns.
    // Without sound, bind_sound stays unset.
    steps.bind_sound = [&] {
      const std::string path = korv::join_path(folder, kSoundModuleName);
      setup.sound_library = file_exists(path) && bind_sound_library_file(path);
      if (!setup.sound_library) {
        setup.warnings.push_back(std::string(kSoundModuleName) +
                                 " failed to be loaded: playing without music.");
      }
    };
  }
  // Played by the toolbox, it is still a batch run: the modules show no message boxes.
  player.get_class_registry().set_host_interaction(HostInteraction::batch);
  for (const ModuleSetEntryC& entry : fill_module_set(player.get_class_registry(), folder, steps)) {
    // Only a module that is present yet did not load adds a line here; an absent one passes
    // silently.
    if (entry.present && !entry.loaded) {
      setup.warnings.push_back(entry.file_name + " failed to be loaded.");
    }
  }
  return setup;
}

bool parse_size(const std::string& text, std::int32_t& width, std::int32_t& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) {
    return false;
  }
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto first = std::from_chars(begin, begin + x, width);
  const auto second = std::from_chars(begin + x + 1, end, height);
  // Both numbers must use up their whole part: "640x480" splits at index 3 into 640 and 480, while
  // "640x480x2" fails because the second number stops before the end.
  return first.ec == std::errc() && first.ptr == begin + x && x > 0 &&
         second.ec == std::errc() && second.ptr == end && begin + x + 1 != end && width > 0 &&
         height > 0 && width <= kLargestSide && height <= kLargestSide;
}

bool parse_ticks(const std::string& text, std::int32_t& ticks) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over first.
  if (begin != end && *begin == '+') {
    ++begin;
  }
  const auto result = std::from_chars(begin, end, ticks);
  return result.ec == std::errc() && result.ptr == end && begin != end;
}

bool parse_samples(const std::string& text, std::int32_t& samples) {
  // Comparing whole strings refuses forms such as "04" or " 4", and means stoi only sees text it
  // can convert.
  for (const char* allowed : {"0", "1", "2", "4", "8", "16"}) {
    if (text == allowed) {
      samples = std::stoi(text);
      return true;
    }
  }
  return false;
}
