#include "tools/korv/texture_lookup.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace {

// How many folders a written name may have.
constexpr std::size_t kLongestName = 32;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_drive_letter(const std::string& written) {
  return written.size() >= 2 && written[1] == ':' &&
         std::isalpha(static_cast<unsigned char>(written[0]));
}

// A written name as folders and a file name, with either separator, without a drive
// letter (a disk of the exporting machine), "." and the "x/.." pairs. Names that climb
// out keep their leading ".." parts.
struct NamePartsC {
  std::vector<std::string> parts;
  bool absolute = false;
  bool climbs_out() const { return !parts.empty() && parts.front() == ".."; }
};

NamePartsC name_parts(const std::string& written) {
  NamePartsC name;
  std::size_t at = 0;
  if (has_drive_letter(written)) {
    name.absolute = true;
    at = 2;
  }
  name.absolute = name.absolute || (at < written.size() && is_separator(written[at]));
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!name.parts.empty() && name.parts.back() != "..") {
        name.parts.pop_back();
      } else if (!name.absolute) {
        name.parts.push_back(part);
      }
      // ".." at the root of an absolute name stays at the root.
    } else if (!part.empty() && part != ".") {
      name.parts.push_back(part);
    }
    part.clear();
  };
  for (; at < written.size(); ++at) {
    if (is_separator(written[at])) {
      flush();
    } else {
      part.push_back(written[at]);
    }
  }
  // A name that ends in a separator or ".." names a folder, never a file.
  if (part.empty() || part == "." || part == "..") {
    name.parts.clear();
    return name;
  }
  flush();
  return name;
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

// A regular file of folder whose name is name and an extension, in any case (a texture
// written without its extension, as game exports name their shaders): the first in
// name order.
std::optional<fs::path> file_with_any_extension(const fs::path& folder, const std::string& name,
                                                const std::vector<std::string>& extensions) {
  const std::string wanted = lower(name) + ".";
  std::optional<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path candidate = it->path();
    const std::string candidate_name = lower(candidate.filename().string());
    std::error_code kind;
    const std::string extension = candidate_name.size() > wanted.size() ? candidate_name.substr(wanted.size()) : "";
    if (!extension.empty() && candidate_name.compare(0, wanted.size(), wanted) == 0 &&
        extension.find('.') == std::string::npos &&
        (extensions.empty() || std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) &&
        fs::is_regular_file(candidate, kind) && (!found || candidate < *found)) {
      found = candidate;
    }
  }
  return found;
}

bool has_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

// parts[first...] under folder; the parts never hold "..", so this stays inside it.
std::optional<fs::path> look_up(fs::path folder, const std::vector<std::string>& parts,
                                std::size_t first, const std::vector<std::string>& extensions) {
  for (std::size_t i = first; i < parts.size(); ++i) {
    std::optional<fs::path> next = entry_ignoring_case(folder, parts[i]);
    std::error_code error;
    const bool last = i + 1 == parts.size();
    if (last && !has_extension(parts[i]) && (!next || !fs::is_regular_file(*next, error))) {
      next = file_with_any_extension(folder, parts[i], extensions);
    }
    if (!next) {
      return std::nullopt;
    }
    folder = *next;
  }
  std::error_code error;
  return fs::is_regular_file(folder, error) ? std::optional<fs::path>(folder) : std::nullopt;
}

// The folder as given, so that a file found under it is named as the caller names
// files under it (the same file gives the same path).
fs::path base_folder(const fs::path& folder) {
  const fs::path base = (folder.empty() ? fs::path(".") : folder).lexically_normal();
  return base.has_filename() || base == base.root_path() ? base : base.parent_path();
}

}  // namespace

std::string written_file_name(const std::string& written) {
  const std::size_t last = written.find_last_of("/\\");
  return last == std::string::npos ? written : written.substr(last + 1);
}

bool leaves_folder(const std::string& written) {
  const NamePartsC name = name_parts(written);
  return name.absolute || name.climbs_out();
}

std::optional<fs::path> find_texture(const std::string& written, const std::vector<fs::path>& folders,
                                     const std::vector<std::string>& extensions) {
  const NamePartsC name = name_parts(written);
  if (name.parts.empty() || name.parts.size() > kLongestName) {
    return std::nullopt;
  }
  std::vector<fs::path> bases;
  for (const fs::path& folder : folders) {
    const fs::path base = base_folder(folder);
    if (std::find(bases.begin(), bases.end(), base) == bases.end()) {
      bases.push_back(base);
    }
  }
  // The whole name first, then without its leading folders one by one; a name is never
  // followed up out of a folder: its leading ".." parts are where a shortened name starts.
  std::size_t first = 0;
  while (first < name.parts.size() && name.parts[first] == "..") {
    ++first;
  }
  for (; first < name.parts.size(); ++first) {
    for (const fs::path& base : bases) {
      if (std::optional<fs::path> found = look_up(base, name.parts, first, extensions)) {
        return found->lexically_normal();
      }
    }
  }
  return std::nullopt;
}

std::optional<fs::path> find_project_file(const std::string& written, const fs::path& project_folder) {
  if (leaves_folder(written)) {
    return find_texture(written, {project_folder});
  }
  return (project_folder / written).lexically_normal();
}
