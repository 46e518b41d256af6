/*
 * Keeps one flat list of class descriptors, filled by plug-in files and by the host itself, and
 * creates objects from it. load_plugins hands each library of a folder to load_module_file, which
 * calls back into register_classdesc for the classes and then keep_module for the module. Lookups
 * scan the list from the front, so registration order decides between equal identifiers. Entries
 * are bare descriptor pointers, usable only while the module behind them stays loaded.
 */
#include "engine/registry/class_registry.h"

#include "engine/registry/module_file.h"
#include "engine/registry/plugin_module.h"
#include "platform/debug_log.h"
#include "platform/folder.h"
#include "platform/printable_text.h"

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
    const std::string shown = korv::printable_text(file_name);
    korv::debug_logf("Loading plugin %s...\n", shown.c_str());
    std::string why;
    // A refused file does not end the scan: classes from earlier files stay registered and the
    // next file is tried.
    if (!load_module_file(*this, korv::join_path(folder_name, file_name), why)) {
      korv::debug_log("Failed.\n");
    }
  }
}

void ClassRegistryC::register_classdesc(PluginClass::ClassDescC* desc) {
  register_classdesc(desc, kInternalModuleName);
}

void ClassRegistryC::register_classdesc(PluginClass::ClassDescC* desc, std::string module_name) {
  // Dropping null here lets find_classdesc call through each entry without a check of its own.
  if (desc != nullptr) {
    classes_.push_back({desc, std::move(module_name)});
  }
}

void ClassRegistryC::keep_module(std::unique_ptr<PluginModuleC> module) {
  if (module != nullptr) {
    tell_interaction(*module);
    modules_.push_back(std::move(module));
  }
}

void ClassRegistryC::set_host_interaction(HostInteraction interaction) {
  interaction_ = interaction;
  interaction_set_ = true;
  for (const std::unique_ptr<PluginModuleC>& module : modules_) {
    tell_interaction(*module);
  }
}

void ClassRegistryC::tell_interaction(PluginModuleC& module) const {
  if (!interaction_set_) {
    return;
  }
  if (auto tell = reinterpret_cast<PluginClass::SetHostInteractionFn>(
          module.find_export(PluginClass::kSetHostInteraction))) {
    tell(static_cast<std::int32_t>(interaction_));
  }
}

// Modules are matched by descriptor address, not by identifier, so when two modules describe the
// same class, the one whose descriptor was registered first answers. An unknown id yields a null
// desc, which describes turns down for each module, and the result is null.
void* ClassRegistryC::find_class_module_export(const ClassIdentifierC& id,
                                               const PluginClass::EntryPointName& name) {
  PluginClass::ClassDescC* desc = find_classdesc(id);
  for (const std::unique_ptr<PluginModuleC>& module : modules_) {
    if (module->describes(desc)) {
      return module->find_export(name);
    }
  }
  return nullptr;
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

const char* ClassRegistryC::get_module_name(std::uint32_t index) {
  // The text belongs to the entry, and a later registration may move the entries, so copy the name
  // to hold it longer.
  return index < classes_.size() ? classes_[index].module_name.c_str() : nullptr;
}
