/*
 * Compiles a project text into document bytes and converts bytes to and from base64. build_project
 * reads the file and hands its text to build_project_text, which parses it, lets one of the two
 * form builders work on a shared assembly, and copies the assembly's reports into the result.
 * Exceptions for JSON and project mistakes stop here and become the result's error line, so
 * callers test error rather than catch those types.
 */
#include "tools/korv/project_builder.h"

#include <filesystem>

#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "tools/korv/document_assembly.h"
#include "tools/korv/dump_form.h"
#include "tools/korv/short_form.h"

namespace fs = std::filesystem;
using project_build::Json;

namespace {

// Project texts larger than this are refused before parsing.
constexpr std::uintmax_t kMaxProjectSize = 256u << 20;

std::vector<std::uint8_t> build_document(project_build::DocumentAssemblyC& assembly, const Json& project) {
  // Refuses a root that is not an object before its form is examined; the returned reference is
  // not needed.
  project_build::object_at(project, "$");
  return project_build::is_dump_form(project) ? project_build::build_dump_form(assembly, project)
                                              : project_build::build_short_form(assembly, project);
}

}  // namespace

std::string encode_base64(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Each started group of three bytes takes four characters, so 4 bytes reserve 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into 24 bits, with zeros for absent ones, then cuts four 6-bit
    // digits. The single byte 0x41 becomes 0x410000, whose first two digits are both 16, giving
    // "QQ==".
    const std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
    text += kDigits[(chunk >> 18) & 63];
    text += kDigits[(chunk >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
  }
  return text;
}

// Empty text decodes to no bytes and succeeds. On false, bytes may still hold the groups decoded
// before the bad one.
bool decode_base64(const std::string& text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) {
    return false;
  }
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding counts only in the last group; an equals sign anywhere else reaches digit, yields -1
    // and fails.
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    // One padding character must be the fourth, so "QQ=A" is refused.
    if (padding == 1 && text[i + 2] == '=') {
      return false;
    }
    std::uint32_t chunk = 0;
    for (int k = 0; k < 4; ++k) {
      const int value = k >= 4 - padding ? 0 : digit(text[i + k]);
      if (value < 0) {
        return false;
      }
      chunk = (chunk << 6) | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<std::uint8_t>(chunk >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(chunk >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(chunk));
  }
  return true;
}

ProjectBuildC build_project_text(const std::string& text, const std::string& folder,
                                 const std::string& source_name, ClassRegistryC& registry) {
  ProjectBuildC result;
  Json project;
  try {
    project = project_build::parse_project_text(text);
  } catch (const Json::parse_error& error) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without its tag.
    std::string what = error.what();
    // Keeps only what follows the library's bracketed tag, or the whole message if no tag is
    // found.
    const std::size_t tag = what.find("] ");
    result.error = source_name + ": not JSON: " + (tag != std::string::npos ? what.substr(tag + 2) : what);
    return result;
  }
  // Declared outside the try block so that its inputs can still be read after a failed build. An
  // empty folder means the current directory.
  project_build::DocumentAssemblyC assembly(registry, folder.empty() ? fs::path(".") : fs::path(folder));
  try {
    result.bytes = build_document(assembly, project);
    result.warnings = assembly.warnings();
    result.fill_ins = assembly.fill_ins();
    result.file_positions = assembly.file_positions();
  } catch (const project_build::ProjectErrorC& error) {
    result.bytes.clear();
    result.error = source_name + ": " + error.path + ": " + error.message;
  } catch (const Json::exception& error) {
    result.bytes.clear();
    result.error = source_name + ": " + error.what();
  }
  // Runs after success and after either handler, so a failed build also reports the files it
  // touched.
  result.inputs = assembly.inputs();
  return result;
}

ProjectBuildC build_project(const std::string& project_path, ClassRegistryC& registry) {
  ProjectBuildC result;
  // Serves the early return below; the assignment from build_project_text later replaces the whole
  // result.
  result.inputs.push_back(project_path);
  std::string text;
  std::string error;
  if (!korv::read_regular_file(project_path.c_str(), {kMaxProjectSize, "a project text"}, text,
                               error)) {
    result.error = korv::printable_text(project_path) + ": " + error;
    return result;
  }
  result = build_project_text(text, fs::path(project_path).parent_path().string(),
                              project_path, registry);
  // Puts the project file back at the front, since build_project_text knows only the text and
  // lists just the assembly's inputs.
  result.inputs.insert(result.inputs.begin(), project_path);
  return result;
}
