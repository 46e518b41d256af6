// What assimp sees of the file system while it reads one outside scene file: the file
// itself from memory (already read and bounded), and what it brings along only from
// inside its folder, each file bounded too; and a progress handler that stops a read
// that runs too long. read_assimp_scene hands both to its Assimp::Importer.
#pragma once

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/ProgressHandler.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// assimp gets this long for one file; a loader that runs longer is stopped at its next
// progress report (not every loader reports often, so this is a bound, not a timer).
inline constexpr std::chrono::seconds kReadTimeLimit{120};

class FolderFilesC : public Assimp::IOSystem {
 public:
  // main_path is the scene file's path as assimp is asked to open it, main_bytes its bytes.
  FolderFilesC(std::filesystem::path folder, std::string main_path, std::string main_bytes);
  bool Exists(const char* path) const override;
  char getOsSeparator() const override { return '/'; }
  // Streams over bytes read whole; null for writing and for what may not be read.
  Assimp::IOStream* Open(const char* path, const char* mode) override;
  void Close(Assimp::IOStream* stream) override;
  // Why each file assimp asked for was not given, one line each.
  const std::vector<std::string>& refused() const { return refused_; }

 private:
  std::filesystem::path folder_;
  std::string main_path_;
  std::string main_bytes_;
  std::vector<std::string> refused_;
};

class DeadlineC : public Assimp::ProgressHandler {
 public:
  DeadlineC() : end_(std::chrono::steady_clock::now() + kReadTimeLimit) {}
  bool Update(float) override {
    expired_ = expired_ || std::chrono::steady_clock::now() > end_;
    return !expired_;
  }
  bool expired() const { return expired_; }

 private:
  std::chrono::steady_clock::time_point end_;
  bool expired_ = false;
};
