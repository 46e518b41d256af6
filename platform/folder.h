// Reading folders without changing the process's working directory.
#pragma once

#include <string>
#include <vector>

namespace korv {

// Names (not paths) of the regular files in folder whose names end in extension
// (".so"), in byte order of their names so every run sees the same order. A missing
// or unreadable folder gives an empty list.
std::vector<std::string> list_folder_files(const char* folder, const char* extension);

// folder + "/" + name, without doubling a separator; "./" + name for an empty folder,
// so the result always names a path and is never searched for.
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace korv
