// A folder of the process's own under the system's temporary folder, made fresh
// (mode 0700, a name nobody else can have taken) and removed with everything in it
// when the object goes. korv view and korv wzr put a converted scene there for the
// importer to read.
#pragma once

#include <string>

namespace korv {

class TemporaryFolderC {
 public:
  TemporaryFolderC() = default;
  TemporaryFolderC(const TemporaryFolderC&) = delete;
  TemporaryFolderC& operator=(const TemporaryFolderC&) = delete;
  ~TemporaryFolderC();

  // False with error set when no folder can be made.
  bool make(const std::string& prefix, std::string& error);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace korv
