/*
 * Makes a folder with mkdtemp and stores its path only on success, as a non-empty path is what
 * tells the destructor to delete.
 */
#include "platform/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/output_file.h"

namespace korv {

TemporaryFolderC::~TemporaryFolderC() {
  if (!path_.empty()) {
    // Takes up a removal failure that the other overload would throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

bool TemporaryFolderC::make(const std::string& prefix, std::string& error) {
  std::error_code failed;
  const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
  if (failed) {
    error = "no temporary folder: " + failed.message();
    return false;
  }
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it gets a writable, NUL-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    error = "cannot make a folder in " + base.string() + ": " + error_cause(errno);
    return false;
  }
  path_ = name.data();
  return true;
}

}  // namespace korv
