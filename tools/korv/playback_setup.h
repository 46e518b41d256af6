// What korv play and korv render set up around a PlayerC, as demo does with loose
// files: the "plugins" folder beside korv, the sound library and the named modules
// (wzr, img, jp2, png2) found in korv's own folder, the OpenGL device driver. A module
// that is missing or cannot be loaded is a warning, not a failure: documents that do
// not use its classes still play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PlayerC;

struct PlaybackSetupC {
  std::vector<std::string> warnings;
  bool sound_library = false;  // fmod.so was loaded and bound
};

// with_sound: also load and bind fmod.so. folder is where the modules are looked for;
// empty means korv's own folder.
PlaybackSetupC set_up_player(PlayerC& player, bool with_sound, std::string folder = {});

// The one line korv play and korv render print when player.load_document_file(path)
// returned result: "loading PATH failed: " and why (a file that could not be opened
// says why; otherwise the last message box's text, from messages).
std::string document_load_failure(const PlayerC& player, const std::string& path,
                                  std::int32_t result, const std::vector<std::string>& messages);

// --msaa's samples per pixel: "0" or "1" (none), "2", "4", "8" or "16"; false otherwise.
bool parse_samples(const std::string& text, std::int32_t& samples);
inline constexpr char kSamplesUsage[] = "--msaa takes 0, 1, 2, 4, 8 or 16 samples per pixel";

// "640x480" -> 640, 480; false for anything else or a side outside 1..16384.
bool parse_size(const std::string& text, std::int32_t& width, std::int32_t& height);
// A whole number of ticks ("-5", "+20", "2048").
bool parse_ticks(const std::string& text, std::int32_t& ticks);
