// The fixed-step frames korv render draws, shared with korv view --render: frame k
// shows scene time from + trunc(k x ticks per second / fps) and is written to
// OUT/frame_NNNNNN.png, named by k.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CommandArgumentsC;
class PlayerC;
class SceneC;
struct VideoSettingsC;

struct FrameStepsC {
  std::int32_t fps = 60;
  std::int32_t width = 0;  // 0: the layout size
  std::int32_t height = 0;
  // --from and --to as given (ticks, "12.5s", "32b" or a label's name): what they mean
  // is known once the document is loaded, when resolve_frame_times sets from and to.
  std::optional<std::string> from_text;
  std::optional<std::string> to_text;
  std::int32_t from = 0;
  std::optional<std::int32_t> to;    // default: the scene's length
  std::vector<std::int64_t> frames;  // only these, when given
};

// Reads --fps, --size, --from, --to and --frames into steps; the usage error, or empty.
std::string parse_frame_steps(const CommandArgumentsC& arguments, FrameStepsC& steps);
// Reads from_text and to_text as times of scene; the usage error, or empty.
std::string resolve_frame_times(FrameStepsC& steps, SceneC& scene);

// Makes the player's device windows offscreen ones (call before the player starts its
// devices): nothing is shown and no box waits for an answer.
void use_offscreen_device(PlayerC& player);

// Called before frame k is drawn at scene time.
using BeforeFrameC = std::function<void(std::int64_t k, std::int32_t time)>;

// Starts playback of the player's loaded document without music, draws the frames into
// out (none when empty) and, given video settings (output, music, crf), encodes them into
// a video as well; finishes playback and reports as command: the process's exit code.
int render_frames(PlayerC& player, const std::string& out, const FrameStepsC& steps,
                  const char* command, const BeforeFrameC& before_frame = {},
                  VideoSettingsC* video = nullptr);
