// demo's modules: the sound library and the four plug-in modules, loaded as files from
// the executable's own folder (modes "/sd", "/sa") or mapped from the bundle (all
// other modes). A module that cannot be had, fails the checks of its bytes or has
// another API version ends the process with "<name> failed to be loaded." (and one
// debug line saying why) and exit code 1.
#pragma once

#include <string>

#include "engine/registry/module_list.h"

class ClassRegistryC;

// Loads or maps fmod.so and binds the sound table from it.
void load_sound_library(bool from_file);
// Loads or maps one plug-in module and registers every class it describes.
void load_plugin_module(ClassRegistryC& registry, const char* name, bool from_file);

// The same without ending the process, for tools that play with whatever sound module
// is there: false when the file cannot be loaded. (Plug-in module files are loaded with
// load_module_file, engine/registry/module_file.h, everywhere.)
bool bind_sound_library_file(const std::string& path);
