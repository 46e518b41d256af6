/*
 * Lists a folder's regular files by name ending and builds paths from a folder and a name. The
 * listing filters by name first, then checks each survivor with stat on the path join_path gives
 * it, and sorts what is left.
 */
#include "platform/folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace korv {

namespace {

bool ends_with(const char* text, const char* suffix) {
  const std::size_t length = std::strlen(text);
  const std::size_t suffix_length = std::strlen(suffix);
  // The length test comes first, so the pointer never starts before the text: "ab.so" with ".so"
  // compares from offset 2, while "so" is refused at once.
  return length >= suffix_length && std::strcmp(text + length - suffix_length, suffix) == 0;
}

}  // namespace

std::vector<std::string> list_folder_files(const char* folder, const char* extension) {
  std::vector<std::string> names;
  if (folder == nullptr || extension == nullptr) {
    return names;
  }
  DIR* directory = opendir(folder);
  if (directory == nullptr) {
    return names;
  }
  while (const dirent* entry = readdir(directory)) {
    if (!ends_with(entry->d_name, extension)) {
      continue;
    }
    // stat follows links, so a link to a module counts like the module.
    struct stat info {};
    const std::string path = join_path(folder, entry->d_name);
    // An entry that cannot be examined, such as a dangling link or a file removed meanwhile, is
    // left out without failing the listing.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(directory);
  // readdir promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return "./" + name;
  }
  if (folder.back() == '/') {
    return folder + name;
  }
  return folder + "/" + name;
}

}  // namespace korv
