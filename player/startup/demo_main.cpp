#include "player/startup/demo_main.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "animation/sound/music_file.h"
#include "bundle/bundle_format.h"
#include "bundle/embedded_resources.h"
#include "gldevice/bitmap_font.h"
#include "gldevice/headless.h"
#include "platform/debug_log.h"
#include "platform/executable.h"
#include "platform/regular_file.h"
#include "player/core/player.h"
#include "player/resources.h"
#include "player/startup/carried_samples.h"
#include "player/startup/command_line.h"
#include "player/startup/fatal_exit.h"
#include "player/startup/module_loading.h"
#include "player/startup/resource_export.h"
#include "player/startup/setup_choices.h"
#include "player/window/device_window.h"

namespace {

// Reads "music.mp3" from the current folder whole, or ends the process: a missing file,
// one that is no regular file (a FIFO never blocks here) and one larger than music may
// be all end the same way, with the reason in the debug log.
void read_music_file(std::vector<char>& music_file_bytes) {
  std::string error;
  if (!korv::read_regular_file("music.mp3", kMusicFileLimit, music_file_bytes, error)) {
    korv::debug_logf("music.mp3: %s\n", error.c_str());
    fatal_exit("loading music failed.", 10);
  }
}

// Gives 0 for a size that does not fit, so callers treat such a resource as an empty one. For
// 3000000000 bytes a plain cast would yield -1294967296.
std::int32_t resource_size(std::span<const std::byte> bytes) {
  return bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
             ? 0
             : static_cast<std::int32_t>(bytes.size());
}

// music_file_bytes receives "music.mp3" of the file modes, which the player reads in
// place for the whole run.
void load_music_and_document(PlayerC& player, bool from_files, std::vector<char>& music_file_bytes) {
  std::int32_t result = 0;
  if (from_files) {
    read_music_file(music_file_bytes);
    player.set_music_data(music_file_bytes.data(),
                          static_cast<std::int32_t>(music_file_bytes.size()));
    result = player.load_document_file("demo.dmo");
  } else {
    const std::span<const std::byte> music = find_resource_bytes("MP3", "music");
    const std::int32_t music_size = resource_size(music);
    player.set_music_data(music_size > 0 ? music.data() : nullptr, music_size);
    const std::span<const std::byte> document = find_resource_bytes("DMO", "demo");
    const std::int32_t document_size = resource_size(document);
    result = player.load_document_memory(document_size > 0 ? document.data() : nullptr,
                                         document_size);
  }
  if (result != 0) {
    fatal_exit("loading demo failed.", 10);
  }
}

}  // namespace

void post_loading_progress(SetupStepC& setup, float fraction) {
  // The loading window reads the fraction truncated to a whole number.
  const int value = std::isfinite(fraction) && fraction > 0.0f ? static_cast<int>(fraction) : 0;
  korv::debug_logf("loading progress %d (%.3f)\n", value, static_cast<double>(fraction));
  if (!setup.show_loading_progress(fraction)) {
    end_while_loading(setup);
  }
}

void end_while_loading(SetupStepC& setup) {
  // Escape ends the run at once, from inside the load: nothing has been written or
  // started that needs an orderly end (the music has not started, no display mode was
  // changed), and unwinding a half-loaded document through the modules' destructors
  // could take as long as the load itself.
  setup.close_loading_window();
  korv::debug_log("Escape while loading: the run ends\n");
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

int demo_main(int argc, char** argv) {
  korv::provide_runtime_folder();
  // The bitmap text is drawn with the font the bundle carries, whatever the system has.
  BitmapFontC::set_carried_font(find_embedded_resource(kResourceTypeFont, kResourceNameFont));
  StartupModeC mode = StartupModeC::normal;
  if (!read_command_line(argc, argv, mode)) {
    fatal_exit("Invalid command-line parameters.", 1);
  }
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  switch (mode) {
    case StartupModeC::export_modules:
      export_modules(program);
      return 0;
    case StartupModeC::export_data:
      export_data(program);
      return 0;
    case StartupModeC::export_all:
      export_modules(program);
      export_data(program);
      return 0;
    default:
      break;
  }

  SetupStepC setup;
  switch (setup.run()) {
    case SetupOutcomeC::exit:
      return 0;
    case SetupOutcomeC::no_display:
      return -1;
    case SetupOutcomeC::play:
      break;
  }
  const bool modules_from_files = takes_modules_from_files(mode);
  const std::string folder = korv::executable_folder();

  // Escape can wait in the queue from the load's first step on.
  start_event_queue();
  // The music outlives the player that plays it in place.
  std::vector<char> music_file_bytes;
  PlayerC player;
  ClassRegistryC& registry = player.get_class_registry();
  ModuleSetStepsC steps;
  steps.bind_sound = [&] {
    map_carried_libraries();
    load_sound_library(modules_from_files);
  };
  steps.load_plugin = [&](const char* name) { load_plugin_module(registry, name, modules_from_files); };
  fill_module_set(registry, folder, steps);
  // Mapping the modules is the load's first step.
  if (!setup.show_loading_progress(0.0f)) {
    end_while_loading(setup);
  }
  const SetupChoicesC& choices = setup.choices();
  player.initialise(nullptr, choices.full_screen);
  player.set_offscreen(choices.offscreen);
  player.set_samples(carried_samples());
  player.set_screen_size(640, 480);
  const ScreenSizeC size = full_screen_size(choices.resolution_index);
  player.set_screen_size(size.width, size.height);
  player.set_progress_callback([&setup](float fraction) { post_loading_progress(setup, fraction); });
  load_music_and_document(player, takes_data_from_files(mode), music_file_bytes);
  // The loading window is gone before the device window opens.
  setup.close_loading_window();

  hide_cursor(choices.offscreen);
  const int result = player.run();
  show_cursor();
  return result;
}
