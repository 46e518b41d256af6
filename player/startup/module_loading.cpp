/*
 * Obtains a module in one of two ways, as a library file or as an image mapped from the bundle.
 * For the sound library the result is a filled function table; for a plug-in it is a pair of entry
 * points, asked for class descriptions that go into the registry. The load_ functions end the
 * process on failure, while the two _file functions return false and leave the decision to the
 * caller.
 */
#include "player/startup/module_loading.h"

#include <string>

#include "animation/plugin/plugin_export.h"
#include "engine/registry/class_registry.h"
#include "platform/debug_log.h"
#include "platform/dynamic_library.h"
#include "platform/executable.h"
#include "platform/folder.h"
#include "player/resources.h"
#include "player/sound/sound_binding.h"
#include "player/startup/fatal_exit.h"

namespace {

// Positions of the plug-in interface's entry points in a mapped module's exports.
constexpr int kGetClassDescPosition = 1;
constexpr int kGetClassDescCountPosition = 2;

[[noreturn]] void module_failed(const char* name) {
  // The temporary string lives until the end of the full expression, which fatal_exit never
  // leaves, so the pointer stays valid.
  fatal_exit(fatal_text("%s failed to be loaded.", name).c_str(), 1);
}

void* open_library_file(const std::string& path) {
  void* library = korv::open_library(path.c_str());
  if (library == nullptr) {
    korv::debug_logf("%s: %s\n", path.c_str(), korv::library_error());
  }
  return library;
}

// The module file beside the executable, never one found along a search path.
void* open_module_file(const char* name) {
  return open_library_file(korv::join_path(korv::executable_folder(), name));
}

// An empty span covers a missing resource as well as one of no bytes; neither reaches map_module.
void* map_module_resource(const char* name) {
  const std::span<const std::byte> image = find_resource_bytes("DLL", name);
  return image.empty() ? nullptr : map_module(image);
}

// Tries the mangled name first and falls back to the plain one, so a module exporting either is
// accepted.
void* find_entry_point(void* library, const PluginClass::EntryPointName& name) {
  void* address = korv::find_library_symbol(library, name.mangled);
  return address != nullptr ? address : korv::find_library_symbol(library, name.plain);
}

// Either pointer may be null after a lookup; complete() must hold before register_classes calls
// through them.
struct ModuleEntryPointsC {
  PluginClass::GetClassDescFn get_classdesc = nullptr;
  PluginClass::GetClassDescCountFn get_classdesc_count = nullptr;

  bool complete() const { return get_classdesc != nullptr && get_classdesc_count != nullptr; }
};

ModuleEntryPointsC library_entry_points(void* library) {
  ModuleEntryPointsC entry;
  entry.get_classdesc_count = reinterpret_cast<PluginClass::GetClassDescCountFn>(
      find_entry_point(library, PluginClass::kGetClassDescCount));
  entry.get_classdesc = reinterpret_cast<PluginClass::GetClassDescFn>(
      find_entry_point(library, PluginClass::kGetClassDesc));
  return entry;
}

// The count is asked anew every round, as the module may describe classes lazily.
void register_classes(ClassRegistryC& registry, const ModuleEntryPointsC& entry) {
  // With two classes the count is asked three times, and descriptions 0 and 1 are registered in
  // that order.
  for (int i = 0; i < entry.get_classdesc_count(); ++i) {
    registry.register_classdesc(entry.get_classdesc(i));
  }
}

}  // namespace

void load_sound_library(bool from_file) {
  if (from_file) {
    void* library = open_module_file(kSoundModuleName);
    if (library == nullptr) {
      module_failed(kSoundModuleName);
    }
    // The handle is neither kept nor closed: the table's pointers lead into the library, which
    // must stay loaded.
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
  ModuleEntryPointsC entry;
  if (from_file) {
    void* library = open_module_file(name);
    if (library == nullptr) {
      module_failed(name);
    }
    entry = library_entry_points(library);
  } else {
    void* module = map_module_resource(name);
    if (module == nullptr) {
      module_failed(name);
    }
    // A mapped module is looked up by export position, not by name, so a bundled plug-in must keep
    // these two exports at positions 1 and 2.
    entry.get_classdesc = reinterpret_cast<PluginClass::GetClassDescFn>(
        find_module_export(module, kGetClassDescPosition));
    entry.get_classdesc_count = reinterpret_cast<PluginClass::GetClassDescCountFn>(
        find_module_export(module, kGetClassDescCountPosition));
  }
  // A module without the plug-in interface cannot be used: calling through a missing
  // entry point would crash.
  if (!entry.complete()) {
    korv::debug_logf("%s lacks the plug-in entry points\n", name);
    module_failed(name);
  }
  register_classes(registry, entry);
}

bool bind_sound_library_file(const std::string& path) {
  void* library = open_library_file(path);
  if (library == nullptr) {
    return false;
  }
  bind_sound_from_library(library);
  return true;
}

bool register_module_file(ClassRegistryC& registry, const std::string& path) {
  void* library = open_library_file(path);
  if (library == nullptr) {
    return false;
  }
  const ModuleEntryPointsC entry = library_entry_points(library);
  if (!entry.complete()) {
    korv::debug_logf("%s lacks the plug-in entry points\n", path.c_str());
    // Nothing has been registered from the library yet, so it can be unloaded; after registration
    // it stays open.
    korv::close_library(library);
    return false;
  }
  register_classes(registry, entry);
  return true;
}
