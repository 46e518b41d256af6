// korv check: what a party's organisers check of a packed player, in one table. From
// the file: the libraries it and its carried modules need beyond a desktop's and the
// highest glibc and libstdc++ symbol versions. From runs: it plays headless to its end
// (against the production's length), the start to its first frame, its longest frame,
// the resolutions its setup offers, and, on an X server of its own (Xvfb, keys from
// xdotool), that Escape ends it within 100 ms while it plays and while it loads.
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bundle/bundle_format.h"
#include "bundle/desktop_libraries.h"
#include "bundle/resource_bundle.h"
#include "platform/child_process.h"
#include "platform/elf_dependencies.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "tools/korv/command.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr OptionSpecC kOptions[] = {
    {"timeout", "SECONDS", "how long a run may take before it counts as hung (default 600)"},
    {"files-only", nullptr, "check only what the file shows (libraries, symbol versions)"},
};

constexpr korv::FileLimitC kPlayerLimit{std::uint64_t{4} << 30, "a player"};
constexpr double kEscapeLimitMs = 100.0;
// How often a run's messages and end are looked at.
constexpr auto kPollInterval = std::chrono::milliseconds(2);
// The end of the log looked at each time: a player's debug log runs to megabytes, and
// the lines watched for are the latest ones when they come.
constexpr std::size_t kLogBytes = 16 << 10;

struct RowC {
  std::string check;
  std::string result;
  std::string rule;  // empty: nothing to keep to
  bool kept = true;
};

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// One run of the player, with what its debug log said and when.
class PlayerRunC {
 public:
  bool start(const std::string& player, const std::vector<std::string>& environment,
             std::string& error) {
    korv::ChildOptionsC options;
    options.streams.input = korv::ChildStreamsC::kNullDevice;
    options.streams.output = korv::ChildStreamsC::kNullDevice;
    options.streams.errors = korv::ChildStreamsC::kCapture;
    options.dies_with_parent = true;
    options.environment = environment;
    options.environment.push_back("KORV_DEBUG=1");
    started_ = Clock::now();
    return child_.start(player, {player}, options, error);
  }

  // Looks once at the run: true when it has ended.
  bool poll() {
    if (!ended_) {
      int status = -1;
      if (child_.ended(status)) {
        ended_ = true;
        ended_ms_ = milliseconds_since(started_);
        status_ = status;
      }
    }
    log_ = child_.captured_errors(kLogBytes);
    if (!first_frame_ms_ && log_.find("first frame presented") != std::string::npos) {
      first_frame_ms_ = milliseconds_since(started_);
    }
    if (!stopped_ms_ && log_.find("playback closed") != std::string::npos) {
      stopped_ms_ = milliseconds_since(started_);
    }
    // The setup speaks first, so its line is kept before later lines push it out.
    if (offered_.empty()) {
      offered_ = line_after("setup offers ");
    }
    return ended_;
  }

  // Waits until the run ends or until limit; false (the run killed) when it did not end.
  bool wait_for_end(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!poll()) {
      if (Clock::now() > deadline) {
        child_.kill_now();
        child_.wait();
        return false;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    return true;
  }

  // Waits for the log line (or the end); true when it came.
  bool wait_for(const std::string& line, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!poll() && Clock::now() < deadline) {
      if (log_.find(line) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    return log_.find(line) != std::string::npos;
  }

  bool ended() const { return ended_; }
  double ended_ms() const { return ended_ms_; }
  int exit_code() const {
    return korv::exited_normally(status_) ? korv::exit_status_of(status_) : -1;
  }
  std::optional<double> first_frame_ms() const { return first_frame_ms_; }
  // When the player said playback closed (its window gone, its music stopped).
  std::optional<double> stopped_ms() const { return stopped_ms_; }
  double ms_since_start(Clock::time_point moment) const {
    return std::chrono::duration<double, std::milli>(moment - started_).count();
  }
  const std::string& offered() const { return offered_; }
  const std::string& log() const { return log_; }
  int id() const { return child_.id(); }
  void stop() {
    child_.kill_now();
    child_.wait();
  }

  // The text after "prefix" on its line, or empty.
  std::string line_after(const std::string& prefix) const {
    const std::size_t at = log_.rfind(prefix);
    if (at == std::string::npos) {
      return {};
    }
    const std::size_t start = at + prefix.size();
    return log_.substr(start, log_.find('\n', start) - start);
  }

 private:
  korv::ChildProcessC child_;
  Clock::time_point started_;
  bool ended_ = false;
  double ended_ms_ = 0.0;
  int status_ = -1;
  std::optional<double> first_frame_ms_;
  std::optional<double> stopped_ms_;
  std::string offered_;
  std::string log_;
};

// What the file says: its libraries and symbol versions, and its carried modules'.
void check_file(const std::vector<std::uint8_t>& bytes, std::vector<RowC>& rows) {
  ResourceBundleC bundle;
  const BundleReadResult read = bundle.read(bytes);
  std::set<std::string> carried;
  std::vector<std::pair<std::string, std::span<const std::uint8_t>>> files = {
      {"the player", bytes}};
  if (read == BundleReadResult::ok) {
    for (const BundleEntryC& entry : bundle.entries()) {
      if (resource_names_equal(entry.type, kResourceTypeLibrary)) {
        carried.insert(std::string(entry.name));
      }
      if (resource_names_equal(entry.type, kResourceTypeLibrary) ||
          resource_names_equal(entry.type, kResourceTypeModule)) {
        files.emplace_back(std::string(entry.name), entry.bytes);
      }
    }
  }
  std::set<std::string> beyond;
  std::vector<std::string> unreadable;
  korv::ElfNeedsC all;
  for (const auto& [name, file] : files) {
    korv::ElfNeedsC needs;
    std::string why;
    if (!korv::read_elf_needs(file, needs, why)) {
      unreadable.push_back(korv::printable_text(name) + " (" + why + ")");
      continue;
    }
    const bool module = name != "the player";
    for (const std::string& library : needs.libraries) {
      if (!is_desktop_library(library) && carried.count(library) == 0 &&
          !(module && is_player_provided_library(library))) {
        beyond.insert(korv::printable_text(library) + (module ? " (" + name + ")" : ""));
      }
    }
    all.versions.insert(all.versions.end(), needs.versions.begin(), needs.versions.end());
  }
  std::string listed;
  for (const std::string& library : beyond) {
    listed += (listed.empty() ? "" : ", ") + library;
  }
  rows.push_back({"libraries beyond a desktop's", listed.empty() ? "none" : listed, "none",
                  beyond.empty()});
  if (!unreadable.empty()) {
    std::string text;
    for (const std::string& name : unreadable) {
      text += (text.empty() ? "" : ", ") + name;
    }
    rows.push_back({"ELF files that cannot be read", text, "none", false});
  }
  if (read != BundleReadResult::ok) {
    rows.push_back({"resource bundle", read == BundleReadResult::missing ? "none" : bundle.error(),
                    "present and whole", false});
  }
  const auto version_row = [&](const char* check, const std::string& prefix,
                               const std::string& limit) {
    const std::string highest = korv::highest_version(all, prefix);
    const bool kept =
        highest.empty() || korv::compare_version_numbers(highest.substr(prefix.size()),
                                                         limit.substr(prefix.size())) <= 0;
    rows.push_back({check, highest.empty() ? "none" : highest, "at most " + limit, kept});
  };
  version_row("highest glibc symbol version", "GLIBC_", kDesktopGlibcVersion);
  version_row("highest libstdc++ symbol version", "GLIBCXX_", kDesktopLibstdcxxVersion);
}

// The headless run to the end.
void check_headless_run(const std::string& player, std::chrono::seconds timeout,
                        std::vector<RowC>& rows) {
  PlayerRunC run;
  std::string error;
  if (!run.start(player,
                 {"KORV_HEADLESS=1", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                  "KORV_SETUP"},
                 error)) {
    rows.push_back({"plays headless to its end", error, "exit 0", false});
    return;
  }
  const bool ended = run.wait_for_end(timeout);
  // "finished: 2400 frames in 80012.3 ms of 80000.0 ms, longest frame 31.2 ms"
  const std::string summary = run.line_after("playback finished: ");
  double played_ms = 0.0;
  double length_ms = 0.0;
  double longest_ms = 0.0;
  long long frames = 0;
  const bool summarised = std::sscanf(summary.c_str(), "%lld frames in %lf ms of %lf ms, longest frame %lf ms",
                                      &frames, &played_ms, &length_ms, &longest_ms) == 4;
  std::string result;
  if (!ended) {
    result = "still running after " + std::to_string(timeout.count()) + " s";
  } else if (run.exit_code() != 0) {
    result = "ended with " + std::to_string(run.exit_code()) + ": " +
             korv::printable_text(run.log().substr(run.log().size() > 200 ? run.log().size() - 200 : 0));
  } else if (!summarised) {
    result = "ended with 0 but did not say it played to its end";
  } else {
    result = format("yes: %.2f s", played_ms / 1000.0) + format(" for %.2f s", length_ms / 1000.0) +
             format(" (%.2f s in all)", run.ended_ms() / 1000.0);
  }
  const bool played = ended && run.exit_code() == 0 && summarised;
  rows.push_back({"plays headless to its end", result, "exit 0 after the whole length", played});
  rows.push_back({"start to first frame",
                  run.first_frame_ms() ? format("%.2f s", *run.first_frame_ms() / 1000.0) : "no frame",
                  "", true});
  rows.push_back({"longest frame",
                  summarised ? format("%.1f ms", longest_ms) + " (" + std::to_string(frames) +
                                   " frames)"
                             : "unknown",
                  "", true});
  const std::string& offered = run.offered();
  rows.push_back({"setup resolutions", offered.empty() ? "unknown" : offered, "", true});
}

// An X server of its own for the Escape runs, ended with this object.
class XServerC {
 public:
  bool start(std::string& error) {
    for (int number = 90 + static_cast<int>(Clock::now().time_since_epoch().count() % 100);
         attempts_ < 20; ++attempts_, ++number) {
      const std::string display = ":" + std::to_string(number);
      const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
      std::error_code ignored;
      if (fs::exists(socket, ignored)) {
        continue;
      }
      korv::ChildOptionsC options;
      options.streams.input = korv::ChildStreamsC::kNullDevice;
      options.streams.output = korv::ChildStreamsC::kNullDevice;
      options.streams.errors = korv::ChildStreamsC::kNullDevice;
      options.dies_with_parent = true;
      if (!server_.start("Xvfb", {"Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten",
                                  "tcp", "-noreset"},
                         options, error)) {
        return false;
      }
      for (int wait = 0; wait < 500; ++wait) {
        int status = 0;
        if (server_.ended(status)) {
          break;
        }
        if (fs::exists(socket, ignored)) {
          display_ = display;
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      server_.kill_now();
      server_.wait();
    }
    error = "Xvfb did not start";
    return false;
  }
  const std::string& display() const { return display_; }

 private:
  korv::ChildProcessC server_;
  std::string display_;
  int attempts_ = 0;
};

// xdotool on the check's X server: true when it did what it was asked.
bool xdotool(const std::string& display, const std::vector<std::string>& arguments) {
  korv::ChildOptionsC options;
  options.streams.input = korv::ChildStreamsC::kNullDevice;
  options.streams.output = korv::ChildStreamsC::kNullDevice;
  options.streams.errors = korv::ChildStreamsC::kNullDevice;
  options.environment = {"DISPLAY=" + display};
  std::vector<std::string> words = {"xdotool"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  korv::ChildProcessC child;
  std::string error;
  if (!child.start("xdotool", words, options, error)) {
    return false;
  }
  const int status = child.wait();
  return korv::exited_normally(status) && korv::exit_status_of(status) == 0;
}

// Gives the keyboard to the run's visible window, once it has one.
bool focus_window_of(const std::string& display, PlayerRunC& run, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!run.poll() && Clock::now() < deadline) {
    // A window of the process with a title (an empty pattern would match the root
    // window too, and without one xdotool takes the next command's name for it).
    if (xdotool(display, {"search", "--all", "--onlyvisible", "--pid", std::to_string(run.id()),
                          "--name", ".", "windowfocus", "--sync"})) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Presses Escape and measures until the run ends: the row's result and whether it kept
// to the limit. What a person sees is the end: the window gone and the music stopped
// (the player's "playback closed"), or the process's end when that comes first (as
// while loading); the process's end is shown as well, for the sound driver's close
// and the system's teardown that follow.
RowC press_escape(const std::string& check, const std::string& display, PlayerRunC& run,
                  const std::string& key_before = "") {
  RowC row{check, "", format("gone within %.0f ms, exit 0", kEscapeLimitMs), false};
  std::vector<std::string> keys = {"key"};
  if (!key_before.empty()) {
    keys.push_back(key_before);
  }
  keys.push_back("Escape");
  if (!xdotool(display, keys)) {
    run.stop();
    row.result = "xdotool could not press Escape";
    return row;
  }
  // xdotool has sent the key when it returns.
  const Clock::time_point pressed = Clock::now();
  if (!run.wait_for_end(std::chrono::seconds(10))) {
    row.result = "still running 10 s after Escape";
    return row;
  }
  const double ended = milliseconds_since(pressed);
  const double gone =
      run.stopped_ms() ? std::max(0.0, *run.stopped_ms() - run.ms_since_start(pressed)) : ended;
  row.kept = std::min(gone, ended) <= kEscapeLimitMs && run.exit_code() == 0;
  row.result = format("gone in %.0f ms", std::min(gone, ended)) +
               format(", process ended in %.0f ms", ended) + " with " +
               std::to_string(run.exit_code());
  return row;
}

void check_escape(const std::string& player, std::vector<RowC>& rows) {
  const char* playing = "Escape while playing";
  const char* loading = "Escape while loading";
  if (korv::find_executable("Xvfb").empty() || korv::find_executable("xdotool").empty()) {
    for (const char* check : {playing, loading}) {
      rows.push_back({check, "not checked: Xvfb and xdotool are needed", "", true});
    }
    return;
  }
  XServerC server;
  std::string error;
  if (!server.start(error)) {
    for (const char* check : {playing, loading}) {
      rows.push_back({check, "not checked: " + error, "", true});
    }
    return;
  }
  const std::vector<std::string> on_x = {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11",
                                         "SDL_AUDIODRIVER=dummy", "KORV_HEADLESS",
                                         "WAYLAND_DISPLAY"};
  {
    // In a window (the setup answered), a second after the first frame.
    PlayerRunC run;
    std::vector<std::string> environment = on_x;
    environment.push_back("KORV_SETUP=window");
    if (!run.start(player, environment, error) ||
        !run.wait_for("first frame presented", std::chrono::seconds(120)) ||
        !focus_window_of(server.display(), run, std::chrono::seconds(10))) {
      run.stop();
      rows.push_back({playing, "no window to press Escape in", "", false});
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      rows.push_back(run.ended() ? RowC{playing, "the run ended before Escape", "", false}
                                 : press_escape(playing, server.display(), run));
    }
  }
  {
    // Through the setup dialog: Enter plays, and Escape comes right after it, while the
    // loading window shows (a load may take less time than a key press).
    PlayerRunC run;
    std::vector<std::string> environment = on_x;
    environment.push_back("KORV_SETUP");
    if (!run.start(player, environment, error) ||
        !focus_window_of(server.display(), run, std::chrono::seconds(30))) {
      run.stop();
      rows.push_back({loading, "no setup dialog to press Enter in", "", false});
    } else {
      RowC row = press_escape(loading, server.display(), run, "Return");
      if (run.first_frame_ms()) {
        row.result += " (the load was over: a frame was drawn)";
      }
      rows.push_back(row);
    }
  }
}

int run_check(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("check", "takes one player");
  }
  const std::string& player = arguments.positional().front();
  long timeout_seconds = 600;
  if (const std::string* timeout = arguments.value("timeout")) {
    char* end = nullptr;
    timeout_seconds = std::strtol(timeout->c_str(), &end, 10);
    if (end == timeout->c_str() || *end != '\0' || timeout_seconds <= 0 || timeout_seconds > 86400) {
      return korv_usage_error("check", "--timeout takes 1 to 86400 seconds");
    }
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!korv::read_regular_file(player.c_str(), kPlayerLimit, bytes, error)) {
    return korv_fail("check", "cannot read " + korv::printable_text(player) + ": " + error);
  }
  std::vector<RowC> rows;
  check_file(bytes, rows);
  if (!arguments.has("files-only")) {
    // The player is run by its path as given, found nowhere else.
    const std::string path =
        player.find('/') != std::string::npos ? player : "./" + player;
    check_headless_run(path, std::chrono::seconds(timeout_seconds), rows);
    check_escape(path, rows);
  }
  std::size_t width = 0;
  std::size_t result_width = 0;
  for (const RowC& row : rows) {
    width = std::max(width, row.check.size());
    result_width = std::max(result_width, row.result.size());
  }
  result_width = std::min<std::size_t>(result_width, 60);
  std::printf("%-*s  %-*s  %s\n", static_cast<int>(width), "check", static_cast<int>(result_width),
              "result", "rule");
  bool all_kept = true;
  for (const RowC& row : rows) {
    const std::string verdict = row.rule.empty() ? "" : (row.kept ? "ok: " : "BROKEN: ") + row.rule;
    std::printf("%-*s  %-*s  %s\n", static_cast<int>(width), row.check.c_str(),
                static_cast<int>(result_width), row.result.c_str(), verdict.c_str());
    all_kept = all_kept && row.kept;
  }
  return all_kept ? KORV_EXIT_OK : KORV_EXIT_FAILED;
}

}  // namespace

extern const KorvCommandC korv_command_check = {
    "check",
    "check a packed player as a party's organisers would (exit 1 when a rule is broken)",
    "korv check PLAYER [--timeout SECONDS] [--files-only]",
    "Prints one table. From the file: the libraries the player and the modules it\n"
    "carries need beyond a desktop's (glibc, libstdc++, libgcc, libGL, X11, Wayland,\n"
    "ALSA, PulseAudio), read from their ELF headers, and the highest glibc and\n"
    "libstdc++ symbol versions (at most GLIBC_2.35 and GLIBCXX_3.4.30). From runs: it\n"
    "plays headless to its end (the time against the production's length), the start\n"
    "to the first frame, the longest frame, the resolutions its setup offers, and on an\n"
    "X server of its own (Xvfb, keys from xdotool) that Escape ends it within 100 ms\n"
    "while it plays and while it loads (from the key's sending until the window is gone\n"
    "and the music stopped; the process's end is shown too; the runs use SDL's dummy\n"
    "sound driver). Exit 1 when a rule is broken.",
    kOptions,
    run_check,
};
