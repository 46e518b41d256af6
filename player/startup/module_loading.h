// demo's modules: the sound library and the four plug-in modules, loaded as files from
// the executable's own folder (modes "/sd", "/sa") or mapped from the bundle (all
// other modes). A module that cannot be had, fails the checks of its bytes or has
// another API version ends the process with "<name> failed to be loaded." (and one
// debug line saying why) and exit code 1.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/registry/module_list.h"

class ClassRegistryC;

// Maps the libraries the bundle carries for the modules (LIB entries, in their order),
// so the modules' needs of them are met from memory; one that cannot be mapped ends
// the process as a module does ("<name> failed to be loaded.").
void map_carried_libraries();

// Loads or maps fmod.so and binds the sound table from it.
void load_sound_library(bool from_file);
// Loads or maps one plug-in module and registers every class it describes.
void load_plugin_module(ClassRegistryC& registry, const char* name, bool from_file);

// The same without ending the process, for tools that play with whatever sound module
// is there: false when the file cannot be loaded. (Plug-in module files are loaded with
// load_module_file, engine/registry/module_file.h, everywhere.)
bool bind_sound_library_file(const std::string& path);

// One plug-in module of the list, as fill_module_set found it in the folder.
struct ModuleSetEntryC {
  std::string file_name;  // "wzr.so"
  std::string path;       // where it was looked for
  bool present = false;   // the file exists
  bool loaded = false;    // loaded and registered
};

// What fill_module_set does between its own steps. bind_sound runs after the plugins
// folder and before the device driver (demo and korv play bind the sound library
// there); load_plugin, when set, has each listed plug-in module instead of the file in
// the folder (demo maps them from its bundle); found hears of each file-loaded one
// as soon as it was tried.
struct ModuleSetStepsC {
  std::function<void()> bind_sound;
  std::function<void(const char* file_name)> load_plugin;
  std::function<void(const ModuleSetEntryC& entry)> found;
};

// Fills registry as every host does, in the player's order: every module of
// folder/plugins (their classes win), then the OpenGL device driver, then the plug-in
// modules of module_list.h (each file in folder that is there). demo and every korv
// command fill their registry here, so they hold the same classes in the same order.
// Returns what it found of each listed module (nothing when steps.load_plugin is set).
std::vector<ModuleSetEntryC> fill_module_set(ClassRegistryC& registry, const std::string& folder,
                                             const ModuleSetStepsC& steps = {});
