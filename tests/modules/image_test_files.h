// Shared by the image module tests: the real files of the corpus (tests skip when the
// folder is absent), whole files as bytes, and running a command-line decoder.
#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace imagetest {

namespace fs = std::filesystem;

inline const fs::path kCorpus = fs::path(KORV_SOURCE_DIR) / ".." / "shared" / "corpus" / "img";

inline bool have_corpus() { return fs::is_directory(kCorpus); }

#define SKIP_WITHOUT_CORPUS()                                      \
  do {                                                             \
    if (!imagetest::have_corpus()) {                               \
      GTEST_SKIP() << "no corpus at " << imagetest::kCorpus;       \
    }                                                              \
  } while (false)

// The PNG bytes of a picture of 8-bit RGBA pixels, top row first.
inline std::vector<std::uint8_t> rgba_png(std::uint32_t width, std::uint32_t height,
                                          const std::uint8_t* pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr);
  std::vector<std::uint8_t> bytes(size);
  png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr);
  return bytes;
}

inline std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The corpus files of one folder with one of the extensions, sorted.
inline std::vector<fs::path> corpus_files(const char* folder,
                                          std::initializer_list<const char*> extensions) {
  std::vector<fs::path> files;
  if (!fs::is_directory(kCorpus / folder)) {
    return files;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus / folder)) {
    for (const char* extension : extensions) {
      if (entry.is_regular_file() && entry.path().extension() == extension) {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs a command line, true when it exits with 0.
inline bool run_quietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool have_program(const char* name) {
  return run_quietly(std::string("command -v ") + name);
}

// A folder of its own under the build's temporary space, emptied first.
inline fs::path scratch_folder(const std::string& name) {
  const fs::path folder = fs::path(KORV_BIN_DIR) / ".." / "tmp" / name;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  return folder;
}

}  // namespace imagetest
