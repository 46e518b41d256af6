// The player's resource bundle and in-memory modules: the sound library, the plug-in
// modules, the music and the document carried inside the executable. Types are "DLL"
// (names "fmod.so", "wzr.so", "img.so", "jp2.so", "png2.so"), "MP3" ("music") and
// "DMO" ("demo"); names match without regard to case. The start-up code reads
// resources through these calls only; modules mapped here stay until the process ends.
#pragma once

#include <cstddef>
#include <span>

// The resource's bytes, read in place and valid while the program runs; a span with a
// null data pointer when the executable carries no such resource (a resource of no
// bytes has a data pointer all the same).
std::span<const std::byte> find_resource_bytes(const char* type, const char* name);

// Loads a module image held in memory without writing it to disk; the module handle,
// or null when it cannot be loaded.
void* map_module(std::span<const std::byte> image);

// An exported function of a mapped module by its exact (case-sensitive) name, or null.
void* find_module_export(void* module, const char* name);
// The plug-in interface's entry points by position, in name order: 0 get_api_version,
// 1 get_classdesc, 2 get_classdesc_count, 3 get_dll_name; null for other positions.
void* find_module_export(void* module, int position);
