/*
 * Keeps one flat list of class descriptors, filled from plug-in modules and from the host's own
 * registrations, and answers lookups by scanning it. Registration order matters: the scan stops at
 * the first match, so a later duplicate stays listed but is not the one instantiated. The list
 * holds bare pointers, and those from plug-ins stay valid because their modules are kept loaded
 * beside it.
 */
#include "engine/registry/class_registry.h"

#include "engine/registry/plugin_module.h"
#include "platform/debug_log.h"
#include "platform/folder.h"

ClassRegistryC::ClassRegistryC() = default;

// Entries go before modules: descriptors live inside the modules' code.
ClassRegistryC::~ClassRegistryC() {
  classes_.clear();
  modules_.clear();
}

void ClassRegistryC::load_plugins(const char* folder_name) {
  if (folder_name == nullptr) {
    return;
  }
  // The folder is read by path; the process's working directory is never changed.
  for (const std::string& file_name : korv::list_folder_files(folder_name, ".so")) {
    korv::debug_logf("Loading plugin %s...\n", file_name.c_str());
    auto module = std::make_unique<PluginModuleC>();
    // A module rejected here or below is still held by the local pointer, so continue destroys it
    // and unloads its library.
    if (!module->load(korv::join_path(folder_name, file_name).c_str())) {
      korv::debug_log("Failed.\n");
      continue;
    }
    const int version = module->get_api_version();
    // The version packs major in the upper 16 bits and minor in the lower: 0x00010002 prints as
    // 1.2. Both must match exactly, and this is checked before any descriptor is requested.
    korv::debug_logf("API version: %d.%d\n", version >> 16, version & 0xffff);
    if (version != KORV_PLUGIN_API_VERSION) {
      korv::debug_log("Failed.\n");
      continue;
    }
    korv::debug_logf("%d classes\n", module->get_classdesc_count());
    for (int i = 0; i < module->get_classdesc_count(); ++i) {
      PluginClass::ClassDescC* desc = module->get_classdesc(i);
      if (desc == nullptr) {
        continue;
      }
      const char* class_name = desc->get_class_name();
      korv::debug_logf(" * %s\n", class_name != nullptr ? class_name : "");
      classes_.push_back({desc, file_name});
    }
    // Without this hand-over the library would close at the end of the iteration and leave the
    // entries just added dangling.
    modules_.push_back(std::move(module));
  }
}

void ClassRegistryC::register_classdesc(PluginClass::ClassDescC* desc) {
  if (desc != nullptr) {
    classes_.push_back({desc, kInternalModuleName});
  }
}

ModuleObjectC* ClassRegistryC::create_instance(const ClassIdentifierC& id) {
  PluginClass::ClassDescC* desc = find_classdesc(id);
  return desc != nullptr ? desc->create() : nullptr;
}

std::int32_t ClassRegistryC::get_class_count() { return static_cast<std::int32_t>(classes_.size()); }

PluginClass::ClassDescC* ClassRegistryC::find_classdesc(const ClassIdentifierC& id) {
  for (const Entry& entry : classes_) {
    if (entry.desc->get_class_id() == id) {
      return entry.desc;
    }
  }
  return nullptr;
}

PluginClass::ClassDescC* ClassRegistryC::get_classdesc_at(std::uint32_t index) {
  return index < classes_.size() ? classes_[index].desc : nullptr;
}

// The returned text belongs to the entry; registering more classes can move the entries and
// invalidate it.
const char* ClassRegistryC::get_module_name(std::uint32_t index) {
  return index < classes_.size() ? classes_[index].module_name.c_str() : nullptr;
}
