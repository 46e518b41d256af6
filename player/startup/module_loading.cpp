#include "player/startup/module_loading.h"

#include <filesystem>
#include <string>

#include "animation/plugin/plugin_export.h"
#include "bundle/bundle_format.h"
#include "bundle/embedded_resources.h"
#include "engine/registry/class_registry.h"
#include "engine/registry/module_file.h"
#include "gldevice/opengl_device_desc.h"
#include "platform/debug_log.h"
#include "platform/executable.h"
#include "platform/folder.h"
#include "platform/memory_module.h"
#include "platform/printable_text.h"
#include "player/resources.h"
#include "player/sound/sound_binding.h"
#include "player/startup/fatal_exit.h"

namespace {

// Positions of the plug-in interface's entry points in a mapped module's exports.
constexpr int kGetApiVersionPosition = 0;
// Positions of the plug-in interface's entry points in a mapped module's exports.
constexpr int kGetClassDescPosition = 1;
constexpr int kGetClassDescCountPosition = 2;

[[noreturn]] void module_failed(const char* name) {
  // The temporary string lives until the end of the full expression, which fatal_exit never
  // leaves, so the pointer stays valid.
  fatal_exit(fatal_text("%s failed to be loaded.", name).c_str(), 1);
}

// The file is read and checked before it is loaded; a refusal writes one debug line.
void* open_library_file(const std::string& path) {
  std::string error;
  void* library = korv::load_module_file(path.c_str(), error);
  if (library == nullptr) {
    korv::debug_logf("%s\n", error.c_str());
  }
  return library;
}

// The module file beside the executable, never one found along a search path.
std::string module_file_path(const char* name) {
  return korv::join_path(korv::executable_folder(), name);
}

// An empty span covers a missing resource as well as one of no bytes; neither reaches map_module.
void* map_module_resource(const char* name) {
  const std::span<const std::byte> image = find_resource_bytes("DLL", name);
  return image.empty() ? nullptr : map_module(image);
}

template <typename Function>
Function module_export(void* module, int position) {
  return reinterpret_cast<Function>(find_module_export(module, position));
}

}  // namespace

void map_carried_libraries() {
  for (const BundleEntryC& entry : executable_bundle().entries()) {
    if (!resource_names_equal(entry.type, kResourceTypeLibrary)) {
      continue;
    }
    const std::string name(entry.name);
    const std::span<const std::uint8_t> image =
        find_embedded_resource(kResourceTypeLibrary, name.c_str());
    std::string error;
    if (image.empty() || load_module_image(image, name.c_str(), error) == nullptr) {
      if (!error.empty()) {
        korv::debug_logf("%s: %s\n", korv::printable_text(name).c_str(), error.c_str());
      }
      module_failed(korv::printable_text(name).c_str());
    }
  }
}

void load_sound_library(bool from_file) {
  if (from_file) {
    void* library = open_library_file(module_file_path(kSoundModuleName));
    if (library == nullptr) {
      module_failed(kSoundModuleName);
    }
    bind_sound_from_library(library);
    return;
  }
  void* module = map_module_resource(kSoundModuleName);
  if (module == nullptr) {
    module_failed(kSoundModuleName);
  }
  bind_sound_from_module(module);
}

void load_plugin_module(ClassRegistryC& registry, const char* name, bool from_file) {
  if (from_file) {
    std::string why;
    if (!load_module_file(registry, module_file_path(name), why)) {
      module_failed(name);
    }
    return;
  }
  void* module = map_module_resource(name);
  if (module == nullptr) {
    module_failed(name);
  }
  ModuleClassListC classes;
  classes.api_version = module_export<PluginClass::GetApiVersionFn>(module, kGetApiVersionPosition);
  classes.classdesc = module_export<PluginClass::GetClassDescFn>(module, kGetClassDescPosition);
  classes.classdesc_count =
      module_export<PluginClass::GetClassDescCountFn>(module, kGetClassDescCountPosition);
  // A module without the plug-in interface cannot be used: calling through a missing
  // entry point would crash. A carried module is held to the same API version as a
  // module file, so a production plays with the classes korv showed.
  if (classes.api_version == nullptr || classes.classdesc == nullptr ||
      classes.classdesc_count == nullptr) {
    korv::debug_logf("%s lacks the plug-in entry points\n", name);
    module_failed(name);
  }
  std::string why;
  if (!register_module_classes(registry, classes, name, ModuleLogC::refusal, why)) {
    module_failed(name);
  }
}

bool bind_sound_library_file(const std::string& path) {
  void* library = open_library_file(path);
  if (library == nullptr) {
    return false;
  }
  bind_sound_from_library(library);
  return true;
}

std::vector<ModuleSetEntryC> fill_module_set(ClassRegistryC& registry, const std::string& folder,
                                             const ModuleSetStepsC& steps) {
  registry.load_plugins(korv::join_path(folder, "plugins").c_str());
  if (steps.bind_sound) {
    steps.bind_sound();
  }
  registry.register_classdesc(opengl_device_class_desc());
  std::vector<ModuleSetEntryC> found;
  for (const char* name : kPluginModuleNames) {
    if (steps.load_plugin) {
      steps.load_plugin(name);
      continue;
    }
    ModuleSetEntryC entry;
    entry.file_name = name;
    entry.path = korv::join_path(folder, name);
    std::error_code error;
    entry.present = std::filesystem::is_regular_file(entry.path, error);
    if (entry.present) {
      std::string why;
      entry.loaded = load_module_file(registry, entry.path, why);
    }
    if (steps.found) {
      steps.found(entry);
    }
    found.push_back(std::move(entry));
  }
  return found;
}
