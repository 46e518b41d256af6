#include "tools/korv/texture_lookup.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How many parents of the scene's folder are searched, and how many folders a
// written name may have.
constexpr int kParentLevels = 8;
constexpr std::size_t kLongestName = 32;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::vector<std::string> name_parts(const std::string& written) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (const char c : written) {
    if (c == '/' || c == '\\') {
      flush();
    } else {
      part.push_back(c);
    }
  }
  flush();
  // A drive letter ("C:") names a disk of the exporting machine.
  if (!parts.empty() && parts.front().size() == 2 && parts.front()[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(parts.front()[0]))) {
    parts.erase(parts.begin());
  }
  return parts;
}

// The entry of folder named name in any case: the exact name first, else the first
// match in name order.
std::optional<fs::path> entry_ignoring_case(const fs::path& folder, const std::string& name) {
  std::error_code error;
  if (fs::exists(folder / name, error)) {
    return folder / name;
  }
  const std::string wanted = lower(name);
  std::optional<fs::path> found;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path candidate = it->path();
    if (lower(candidate.filename().string()) == wanted && (!found || candidate < *found)) {
      found = candidate;
    }
  }
  return found;
}

std::optional<fs::path> look_up(fs::path folder, const std::vector<std::string>& parts,
                                std::size_t first) {
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (parts[i] == "..") {
      folder = folder.parent_path();
      continue;
    }
    const std::optional<fs::path> next = entry_ignoring_case(folder, parts[i]);
    if (!next) {
      return std::nullopt;
    }
    folder = *next;
  }
  std::error_code error;
  return fs::is_regular_file(folder, error) ? std::optional<fs::path>(folder) : std::nullopt;
}

}  // namespace

std::optional<fs::path> find_texture(const std::string& written, const fs::path& scene_folder) {
  const std::vector<std::string> parts = name_parts(written);
  if (parts.empty() || parts.size() > kLongestName || parts.back() == "..") {
    return std::nullopt;
  }
  std::error_code error;
  fs::path folder = fs::absolute(scene_folder.empty() ? fs::path(".") : scene_folder, error);
  if (error) {
    return std::nullopt;
  }
  folder = folder.lexically_normal();
  if (!folder.has_filename()) {
    folder = folder.parent_path();
  }
  std::vector<fs::path> folders{folder};
  for (int level = 0; level < kParentLevels && folders.back().has_relative_path(); ++level) {
    folders.push_back(folders.back().parent_path());
  }
  // The whole name first, then without its leading folders one by one; a shortened
  // name never starts with "..".
  for (std::size_t first = 0; first < parts.size(); ++first) {
    if (first > 0 && parts[first] == "..") {
      continue;
    }
    for (const fs::path& base : folders) {
      if (std::optional<fs::path> found = look_up(base, parts, first)) {
        return found;
      }
    }
  }
  return std::nullopt;
}
