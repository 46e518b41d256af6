// The resources the player carries in its own executable: the bundle appended to it,
// read in place from a read-only mapping of the running file, and the modules among
// them loaded straight from those bytes. player/resources.h is the player's view of
// these; korv pack writes the bundle.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "bundle/resource_bundle.h"

// The running executable's bundle, read on the first call. A missing, cut or damaged
// bundle, or one of the earlier layout, is empty; for all but a missing one the first
// call writes one line saying why on stderr ("the player file is cut ...", "the player
// file is damaged: ..."); the player's own message follows when it looks a resource up
// in vain.
const ResourceBundleC& executable_bundle();

// Bytes of the executable's resource of that type and name (letter case ignored),
// valid until the process ends; empty with a null data() when there is none or when
// its bytes do not match their checksum (then one line on stderr names it: "the player
// file is damaged: wzr.so").
std::span<const std::uint8_t> find_embedded_resource(const char* type, const char* name);

// Loads a module from the bytes of its .so file without writing it to disk; null with
// error set when they are not a module of this machine or cannot be loaded. The module
// stays loaded until the process ends.
void* load_module_image(std::span<const std::uint8_t> image, const char* name, std::string& error);

// A loaded module's export by its exact name (letter case matters), or null.
void* find_module_export_named(void* module, const char* name);

// A loaded module's plug-in entry point by its position in the plug-in interface's
// names in name order: 0 get_api_version, 1 get_classdesc, 2 get_classdesc_count,
// 3 get_dll_name (each looked up by its mangled name first, its plain name second).
// Null for any other position or when the module lacks it.
void* find_module_export_at(void* module, unsigned position);
