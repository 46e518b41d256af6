// One plug-in module file loaded into the process, with its four entry points bound.
// The module stays loaded until this object is destroyed.
#pragma once

#include <string>

#include "animation/plugin/plugin_export.h"
#include "engine/registry/module_file.h"

class PluginModuleC {
 public:
  PluginModuleC() = default;
  PluginModuleC(const PluginModuleC&) = delete;
  PluginModuleC& operator=(const PluginModuleC&) = delete;
  ~PluginModuleC();

  // Loads the module file (its bytes checked first, platform/memory_module.h) and binds
  // the entry points; false with error set (module unloaded again) when it cannot be
  // loaded or lacks an entry point. Either failure writes one debug line saying why.
  bool load(const char* file_name, std::string& error);
  int get_classdesc_count();
  PluginClass::ClassDescC* get_classdesc(int index);
  int get_api_version();
  // Whether desc is one of the classes the module describes.
  bool describes(const PluginClass::ClassDescC* desc);
  // The module's own export of that name (mangled first, plain second), or null; for
  // the exports beyond the four that a module may offer (scene_report.h).
  void* find_export(const PluginClass::EntryPointName& name) const;
  // The entry points that describe the module's classes (all set once load succeeded).
  ModuleClassListC class_list() const { return {api_version_, classdesc_count_, classdesc_}; }

 private:
  void unload();

  void* handle_ = nullptr;
  PluginClass::GetClassDescCountFn classdesc_count_ = nullptr;
  PluginClass::GetClassDescFn classdesc_ = nullptr;
  PluginClass::GetApiVersionFn api_version_ = nullptr;
  PluginClass::GetDllNameFn dll_name_ = nullptr;
};
