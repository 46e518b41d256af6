/*
 * Wraps one loaded library and the function addresses looked up in it. load either binds all four
 * entry points or leaves the object empty, as unload does, so a handle and a full set of addresses
 * go together. The query methods call straight into the module and give zero or null while nothing
 * is loaded. Descriptors they return must not be used after unload.
 */
#include "engine/registry/plugin_module.h"

#include "platform/debug_log.h"
#include "platform/dynamic_library.h"
#include "platform/memory_module.h"

namespace {

// Tries the mangled name first and the plain one only if that is absent, so a module may export
// either form. The caller picks Function to match the export; the cast checks nothing.
template <typename Function>
Function find_entry_point(void* library, const PluginClass::EntryPointName& name) {
  void* address = korv::find_library_symbol(library, name.mangled);
  if (address == nullptr) {
    address = korv::find_library_symbol(library, name.plain);
  }
  return reinterpret_cast<Function>(address);
}

}  // namespace

PluginModuleC::~PluginModuleC() { unload(); }

// The bound addresses point into the library being closed, so they are cleared along with the
// handle.
void PluginModuleC::unload() {
  korv::close_library(handle_);
  handle_ = nullptr;
  classdesc_count_ = nullptr;
  classdesc_ = nullptr;
  api_version_ = nullptr;
  dll_name_ = nullptr;
}

bool PluginModuleC::load(const char* file_name, std::string& error) {
  // Loading again on the same object drops the earlier module first, even if the new file then
  // fails to load.
  unload();
  handle_ = korv::load_module_file(file_name, error);
  if (handle_ == nullptr) {
    korv::debug_logf("%s\n", error.c_str());
    return false;
  }
  classdesc_count_ = find_entry_point<PluginClass::GetClassDescCountFn>(
      handle_, PluginClass::kGetClassDescCount);
  api_version_ =
      find_entry_point<PluginClass::GetApiVersionFn>(handle_, PluginClass::kGetApiVersion);
  dll_name_ = find_entry_point<PluginClass::GetDllNameFn>(handle_, PluginClass::kGetDllName);
  classdesc_ = find_entry_point<PluginClass::GetClassDescFn>(handle_, PluginClass::kGetClassDesc);

  const char* missing = nullptr;
  if (classdesc_count_ == nullptr) {
    missing = "DLL_IFACE: class_desc_count failed\n";
  } else if (api_version_ == nullptr) {
    missing = "DLL_IFACE: class_api_version failed\n";
  } else if (dll_name_ == nullptr) {
    missing = "DLL_IFACE: class_dll_name failed\n";
  } else if (classdesc_ == nullptr) {
    missing = "DLL_IFACE: class_classdesc failed\n";
  }
  // Only the first absent entry point, in the order tested above, is logged. The message is the
  // host's own literal, so it outlives the unload.
  if (missing != nullptr) {
    unload();
    korv::debug_log(missing);
    error = "it lacks the plug-in entry points";
    return false;
  }
  return true;
}

int PluginModuleC::get_classdesc_count() {
  return classdesc_count_ != nullptr ? classdesc_count_() : 0;
}

PluginClass::ClassDescC* PluginModuleC::get_classdesc(int index) {
  return classdesc_ != nullptr ? classdesc_(index) : nullptr;
}

// Compares addresses, so it relies on the module returning the same pointer for an index on each
// call. A null desc ends the loop before the module is asked anything.
bool PluginModuleC::describes(const PluginClass::ClassDescC* desc) {
  for (int i = 0; desc != nullptr && i < get_classdesc_count(); ++i) {
    if (get_classdesc(i) == desc) {
      return true;
    }
  }
  return false;
}

void* PluginModuleC::find_export(const PluginClass::EntryPointName& name) const {
  if (handle_ == nullptr) {
    return nullptr;
  }
  void* address = korv::find_module_symbol(handle_, name.mangled);
  return address != nullptr ? address : korv::find_module_symbol(handle_, name.plain);
}

int PluginModuleC::get_api_version() { return api_version_ != nullptr ? api_version_() : 0; }
