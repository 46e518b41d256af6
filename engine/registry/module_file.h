// The one way a plug-in module file becomes classes in a registry: demo, the toolbox's
// commands and the tests all load modules through load_module_file, so a module one of
// them refuses, every one refuses, and every class is listed with its module's name.
#pragma once

#include <string>

class ClassRegistryC;

// Loads the module file at path (checked before it is loaded), binds its four entry
// points, checks that its API version is KORV_PLUGIN_API_VERSION and registers every
// class it describes under the file's name ("wzr.so"). The registry keeps the module
// loaded until it is destroyed. False with why set when the module cannot be used;
// nothing is registered then. Writes the debug lines of a folder scan (API version,
// class count, class names; for a refused module one line saying why).
bool load_module_file(ClassRegistryC& registry, const std::string& path, std::string& why);
