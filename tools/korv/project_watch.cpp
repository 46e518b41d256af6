/*
 * Polls a list of files by modification time and size and reports a change once two looks in a row
 * agree on it. files_ holds the accepted state of each file and pending_ a differing one awaiting
 * confirmation. watch sets the first and empties the second; changed moves a confirmed state from
 * pending to accepted.
 */
#include "tools/korv/project_watch.h"

#include <algorithm>

ProjectWatchC::StateS ProjectWatchC::look_at(const std::string& path) {
  StateS state;
  state.path = path;
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(path, error);
  // A file that cannot be read keeps the default state with exists false, so two failed looks
  // compare equal.
  if (error) {
    return state;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    return state;
  }
  state.exists = true;
  state.modified = modified;
  state.size = size;
  return state;
}

void ProjectWatchC::watch(const std::vector<std::string>& files) {
  std::vector<StateS> watched;
  for (const std::string& path : files) {
    const auto same = [&path](const StateS& state) { return state.path == path; };
    if (std::any_of(watched.begin(), watched.end(), same)) {
      continue;
    }
    // A file already watched keeps the state last seen, so a change made while the
    // caller was busy (building) is still seen at the next look.
    const auto known = std::find_if(files_.begin(), files_.end(), same);
    watched.push_back(known != files_.end() ? *known : look_at(path));
    newest_ = std::max(newest_, watched.back().modified);
  }
  files_ = std::move(watched);
  pending_.clear();
}

bool ProjectWatchC::changed(ClockT::time_point now) {
  if (now - last_look_ < kPollInterval) {
    return false;
  }
  last_look_ = now;
  std::vector<StateS> states;
  states.reserve(files_.size());
  for (const StateS& known : files_) {
    states.push_back(look_at(known.path));
  }
  if (states == files_) {
    pending_.clear();
    return false;
  }
  // The first differing look is only stored. The same result at the next look, 25 ms or more
  // later, makes it the accepted state.
  if (states != pending_) {
    pending_ = std::move(states);
    return false;
  }
  files_ = std::move(states);
  pending_.clear();
  for (const StateS& state : files_) {
    newest_ = std::max(newest_, state.modified);
  }
  return true;
}
