// The one way a plug-in module becomes classes in a registry: demo, the toolbox's
// commands and the tests all load module files through load_module_file, and demo's
// modules mapped from its bundle go through the same register_module_classes, so a
// module one of them refuses, every one refuses, and every class is listed with its
// module's name.
#pragma once

#include <string>

#include "animation/plugin/plugin_export.h"

class ClassRegistryC;

// The entry points of a loaded module that describe its classes, however it was loaded.
struct ModuleClassListC {
  PluginClass::GetApiVersionFn api_version = nullptr;
  PluginClass::GetClassDescCountFn classdesc_count = nullptr;
  PluginClass::GetClassDescFn classdesc = nullptr;
};

// What register_module_classes writes to the debug log: a folder scan's lines (API
// version, class count, class names), or only a refusal ("wzr.so: API version 1.7").
enum class ModuleLogC { folder_scan, refusal };

// Checks that the module's API version is KORV_PLUGIN_API_VERSION and registers every
// class it describes under module_name. False with why set ("API version 1.7, not 0.7")
// when the version differs; nothing is registered then. Every entry point must be set.
bool register_module_classes(ClassRegistryC& registry, const ModuleClassListC& classes,
                             const std::string& module_name, ModuleLogC log, std::string& why);

// Loads the module file at path (checked before it is loaded), binds its four entry
// points, checks that its API version is KORV_PLUGIN_API_VERSION and registers every
// class it describes under the file's name ("wzr.so"). The registry keeps the module
// loaded until it is destroyed. False with why set when the module cannot be used;
// nothing is registered then. Writes the debug lines of a folder scan (API version,
// class count, class names; for a refused module one line saying why).
bool load_module_file(ClassRegistryC& registry, const std::string& path, std::string& why);
