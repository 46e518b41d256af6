// The four entry points every plug-in module exports, and the macro that defines them.
// A module is built with hidden visibility (korv_plugin does this), so these four
// functions are all the host sees of it: ordinary C++ functions in the global
// namespace, found by their mangled names (_Z15get_api_versionv, _Z13get_classdesci,
// _Z19get_classdesc_countv, _Z12get_dll_namev). The host also accepts plain
// extern "C" names. How to write a module: docs/plugins.md.
#pragma once

#include "animation/plugin/class_desc.h"

// get_api_version's answer: major 0 in the high 16 bits, minor 7 in the low 16 bits.
inline constexpr int KORV_PLUGIN_API_VERSION = 7;

#define KORV_PLUGIN_ENTRY __attribute__((visibility("default")))

KORV_PLUGIN_ENTRY int get_api_version();
// The descriptor for 0 <= index < get_classdesc_count(), null otherwise.
KORV_PLUGIN_ENTRY PluginClass::ClassDescC* get_classdesc(int index);
KORV_PLUGIN_ENTRY int get_classdesc_count();
// Descriptive text of the module ("wzr.so - 3D scene"); the host never writes to it.
KORV_PLUGIN_ENTRY char* get_dll_name();

namespace PluginClass {

using GetApiVersionFn = int (*)();
using GetClassDescFn = ClassDescC* (*)(int);
using GetClassDescCountFn = int (*)();
using GetDllNameFn = char* (*)();

// The names the host looks up, mangled first, plain second.
struct EntryPointName {
  const char* mangled;
  const char* plain;
};
inline constexpr EntryPointName kGetApiVersion{"_Z15get_api_versionv", "get_api_version"};
inline constexpr EntryPointName kGetClassDesc{"_Z13get_classdesci", "get_classdesc"};
inline constexpr EntryPointName kGetClassDescCount{"_Z19get_classdesc_countv",
                                                   "get_classdesc_count"};
inline constexpr EntryPointName kGetDllName{"_Z12get_dll_namev", "get_dll_name"};

}  // namespace PluginClass

// Defines the four entry points of a module from its text and its descriptors, in the
// order get_classdesc hands them out. Write it once, at namespace scope, in one
// source file of the module:
//
//   static WzrImporterDescC importer_desc;
//   static WzrPlayerDescC player_desc;
//   KORV_PLUGIN_EXPORTS("wzr.so - 3D scene", &importer_desc, &player_desc)
//
// The descriptors must be objects with static storage; the entry points never call
// each other, so nothing in the module depends on which module's entry point a
// symbol lookup would find.
#define KORV_PLUGIN_EXPORTS(module_text, ...)                                          \
  namespace {                                                                          \
  PluginClass::ClassDescC* const korv_module_classes[] = {__VA_ARGS__};                \
  char korv_module_text[] = module_text;                                               \
  constexpr int korv_module_class_count =                                              \
      static_cast<int>(sizeof korv_module_classes / sizeof korv_module_classes[0]);    \
  }                                                                                    \
  int get_api_version() { return KORV_PLUGIN_API_VERSION; }                            \
  PluginClass::ClassDescC* get_classdesc(int index) {                                  \
    return index >= 0 && index < korv_module_class_count ? korv_module_classes[index]  \
                                                         : nullptr;                    \
  }                                                                                    \
  int get_classdesc_count() { return korv_module_class_count; }                        \
  char* get_dll_name() { return korv_module_text; }
