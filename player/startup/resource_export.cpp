#include "player/startup/resource_export.h"

#include <cstdint>

#include "platform/debug_log.h"
#include "platform/output_file.h"
#include "player/resources.h"
#include "player/startup/fatal_exit.h"
#include "player/startup/module_loading.h"

namespace {

[[noreturn]] void export_failed(const char* resource_name) {
  fatal_exit(fatal_text("%s failed to be exported.", resource_name).c_str(), 1);
}

// Writes every byte of the resource (type, name) to folder + file_name.
void export_resource(const std::string& folder, const char* type, const char* name,
                     const char* file_name) {
  const std::span<const std::byte> bytes = find_resource_bytes(type, name);
  // A resource of no bytes is carried all the same and becomes an empty file.
  if (bytes.data() == nullptr) {
    export_failed(name);
  }
  const std::string path = folder + file_name;
  // Through a temporary file: a full disk or a kill keeps an earlier file whole, and a
  // file name that is a link is refused rather than written through.
  std::string error;
  if (!korv::write_file_whole(
          path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, error)) {
    korv::debug_logf("%s\n", error.c_str());
    export_failed(name);
  }
}

}  // namespace

std::string program_folder(const std::string& program_path) {
  const std::size_t slash = program_path.rfind('/');
  return slash == std::string::npos ? std::string() : program_path.substr(0, slash + 1);
}

void export_modules(const std::string& program_path) {
  const std::string folder = program_folder(program_path);
  for (const char* name : kAllModuleNames) {
    export_resource(folder, "DLL", name, name);
  }
}

void export_data(const std::string& program_path) {
  const std::string folder = program_folder(program_path);
  export_resource(folder, "DMO", "demo", "demo.dmo");
  export_resource(folder, "MP3", "music", "music.mp3");
}
