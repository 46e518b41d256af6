// korv play --watch: notices when a project text or a file it imports changes. It
// compares each file's modification time and size with what it saw last, rather than
// asking the kernel for notifications: editors save by writing a new file and renaming
// it over the old one (a watch on the old file sees nothing after that), the imported
// files lie in several folders, and a dozen stat calls every poll cost nothing. A
// change counts once the files have stayed the same for one more look, so a file
// written in pieces (or truncated, then written) is not built half-written.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

class ProjectWatchC {
 public:
  using ClockT = std::chrono::steady_clock;
  // How often the files are looked at.
  static constexpr std::chrono::milliseconds kPollInterval{25};

  // Watches files from now on: as they are now, or for a file already watched, as it
  // was last seen. A file that does not exist is one state too: its coming is a change.
  void watch(const std::vector<std::string>& files);
  // Looks at the files when kPollInterval has passed since the last look; true when they
  // differ from what watch or the last true saw and are as the look before found them.
  // The new state is then the seen one.
  bool changed(ClockT::time_point now = ClockT::now());
  // The newest modification time among the watched files, as last seen.
  std::filesystem::file_time_type newest_change() const { return newest_; }

 private:
  struct StateS {
    std::string path;
    bool exists = false;
    std::filesystem::file_time_type modified = std::filesystem::file_time_type::min();
    std::uintmax_t size = 0;
    bool operator==(const StateS&) const = default;
  };
  static StateS look_at(const std::string& path);

  std::vector<StateS> files_;
  std::vector<StateS> pending_;  // a change seen at the last look, not yet settled
  // The file clock's zero lies in the future: start below every real time.
  std::filesystem::file_time_type newest_ = std::filesystem::file_time_type::min();
  ClockT::time_point last_look_{};
};
