// The class factory: every class descriptor the host knows, from plug-in modules found
// in a folder and from descriptors the player registers itself. The document reader
// reaches it through ChunkLoaderC::get_class_registry() and creates stored objects by
// class identifier; the first registered descriptor with an identifier wins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/plugin/class_desc.h"
#include "animation/plugin/host_interaction.h"
#include "animation/plugin/plugin_export.h"

class ModuleObjectC;
class PluginModuleC;

// Module name of descriptors registered with register_classdesc.
inline constexpr const char* kInternalModuleName = "<internal>";

class ClassRegistryC {
 public:
  ClassRegistryC();
  ClassRegistryC(const ClassRegistryC&) = delete;
  ClassRegistryC& operator=(const ClassRegistryC&) = delete;

  // Unloads the modules load_plugins loaded: release every object they created first.
  virtual ~ClassRegistryC();
  // Loads every "*.so" module in folder_name and registers its descriptors
  // (load_module_file, engine/registry/module_file.h, for each).
  virtual void load_plugins(const char* folder_name);
  // Registers desc as one of the player's own classes ("<internal>").
  virtual void register_classdesc(PluginClass::ClassDescC* desc);
  // A new instance of the class, or null when no descriptor matches.
  virtual ModuleObjectC* create_instance(const ClassIdentifierC& id);
  virtual std::int32_t get_class_count();
  virtual PluginClass::ClassDescC* find_classdesc(const ClassIdentifierC& id);
  virtual PluginClass::ClassDescC* get_classdesc_at(std::uint32_t index);
  // The module file name of an entry, or "<internal>".
  virtual const char* get_module_name(std::uint32_t index);

  // Registers desc as a class of the module named module_name ("wzr.so").
  void register_classdesc(PluginClass::ClassDescC* desc, std::string module_name);
  // Keeps module loaded until the registry is destroyed (after it forgot the classes).
  void keep_module(std::unique_ptr<PluginModuleC> module);
  // The export named name of the module file whose descriptor create_instance uses for
  // id, or null when that class is the host's own or its module lacks the export.
  void* find_class_module_export(const ClassIdentifierC& id, const PluginClass::EntryPointName& name);
  // How the classes of the modules it keeps may interact with a person: told to every
  // module kept so far that offers set_host_interaction, and to each one kept later.
  // Until a host says otherwise, person (the modules' own default, never told).
  void set_host_interaction(HostInteraction interaction);
  HostInteraction get_host_interaction() const { return interaction_; }

 private:
  struct Entry {
    PluginClass::ClassDescC* desc;
    std::string module_name;
  };
  // Tells module the host's interaction when it was set; a module never told keeps
  // its own default.
  void tell_interaction(PluginModuleC& module) const;

  std::vector<std::unique_ptr<PluginModuleC>> modules_;
  std::vector<Entry> classes_;
  HostInteraction interaction_ = HostInteraction::person;
  bool interaction_set_ = false;
};
