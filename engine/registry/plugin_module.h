// One plug-in module file loaded into the process, with its four entry points bound.
// The module stays loaded until this object is destroyed.
#pragma once

#include "animation/plugin/plugin_export.h"

class PluginModuleC {
 public:
  PluginModuleC() = default;
  PluginModuleC(const PluginModuleC&) = delete;
  PluginModuleC& operator=(const PluginModuleC&) = delete;
  ~PluginModuleC();

  // Loads the module and binds the entry points; false (module unloaded again) when
  // it cannot be loaded or lacks an entry point.
  bool load(const char* file_name);
  int get_classdesc_count();
  PluginClass::ClassDescC* get_classdesc(int index);
  int get_api_version();

 private:
  void unload();

  void* handle_ = nullptr;
  PluginClass::GetClassDescCountFn classdesc_count_ = nullptr;
  PluginClass::GetClassDescFn classdesc_ = nullptr;
  PluginClass::GetApiVersionFn api_version_ = nullptr;
  PluginClass::GetDllNameFn dll_name_ = nullptr;
};
