#include "tools/convert/scene_input.h"

#include <system_error>

#include "platform/file_bytes.h"
#include "platform/printable_text.h"

namespace {

std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) {
    return {};
  }
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

}  // namespace

bool inside_folder(const std::filesystem::path& folder, const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    return false;
  }
  const std::filesystem::path base = resolved(folder);
  const std::filesystem::path target = resolved(path);
  if (base.empty() || target.empty()) {
    return false;
  }
  auto b = base.begin();
  auto t = target.begin();
  for (; b != base.end(); ++b, ++t) {
    if (b->empty()) {
      continue;  // the trailing empty part of a folder written with a final separator
    }
    if (t == target.end() || *b != *t) {
      return false;
    }
  }
  return true;
}

bool read_input_file(const std::filesystem::path& folder, const std::string& path,
                     std::string& bytes, std::string& error) {
  if (!inside_folder(folder, path)) {
    error = "\"" + korv::printable_text(path) + "\" lies outside the scene file's folder";
    return false;
  }
  korv::FileBytesC file;
  if (!file.read(path.c_str(), kOutsideSceneLimit)) {
    error = "\"" + korv::printable_text(path) + "\": " + file.error();
    return false;
  }
  bytes.assign(file.bytes());
  return true;
}
