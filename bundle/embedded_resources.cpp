#include "bundle/embedded_resources.h"

#include <cstdio>

#include "animation/plugin/plugin_export.h"
#include "platform/debug_log.h"
#include "platform/mapped_file.h"
#include "platform/memory_module.h"
#include "platform/printable_text.h"

const ResourceBundleC& executable_bundle() {
  static const ResourceBundleC bundle = [] {
    ResourceBundleC read_bundle;
    const korv::MappedFileC& executable = korv::map_executable();
    if (!executable.is_open()) {
      std::fprintf(stderr, "cannot read the program's own resources: %s\n",
                   executable.error().c_str());
      return read_bundle;
    }
    switch (read_bundle.read(executable.bytes())) {
      case BundleReadResult::ok:
        korv::debug_logf("resource bundle: %zu entries\n", read_bundle.entries().size());
        break;
      case BundleReadResult::missing:
        // A player straight from the build: the caller's message names what it missed.
        korv::debug_log("resource bundle: none (korv pack adds one)\n");
        break;
      case BundleReadResult::cut:
        std::fprintf(stderr, "%s\n", read_bundle.error().c_str());
        break;
      case BundleReadResult::damaged:
        std::fprintf(stderr, "the player file is damaged: %s\n", read_bundle.error().c_str());
        break;
    }
    if (read_bundle.layout() == 1) {
      // Entries without checksums are not used: nothing could tell a damaged one.
      std::fprintf(stderr,
                   "the player file was packed in an earlier layout without checksums: "
                   "pack it again with korv pack\n");
      read_bundle = ResourceBundleC();
    }
    return read_bundle;
  }();
  return bundle;
}

std::span<const std::uint8_t> find_embedded_resource(const char* type, const char* name) {
  if (type == nullptr || name == nullptr) {
    return {};
  }
  const ResourceBundleC& bundle = executable_bundle();
  const BundleEntryC* entry = bundle.find(type, name);
  if (entry == nullptr) {
    return {};
  }
  // Checked on every lookup, before anything maps or reads the bytes.
  if (!bundle.intact(*entry)) {
    std::fprintf(stderr, "the player file is damaged: %s\n",
                 korv::printable_text(entry->name).c_str());
    return {};
  }
  return entry->bytes;
}

void* load_module_image(std::span<const std::uint8_t> image, const char* name,
                        std::string& error) {
  return korv::load_module_from_memory(image, name, error);
}

void* find_module_export_named(void* module, const char* name) {
  return korv::find_module_symbol(module, name);
}

void* find_module_export_at(void* module, unsigned position) {
  // ELF exports have no positions; these are the plug-in interface's names in the order
  // a module's export table lists them.
  static constexpr const PluginClass::EntryPointName* kEntryPoints[] = {
      &PluginClass::kGetApiVersion, &PluginClass::kGetClassDesc,
      &PluginClass::kGetClassDescCount, &PluginClass::kGetDllName};
  if (module == nullptr || position >= std::size(kEntryPoints)) {
    return nullptr;
  }
  const PluginClass::EntryPointName& name = *kEntryPoints[position];
  void* address = korv::find_module_symbol(module, name.mangled);
  return address != nullptr ? address : korv::find_module_symbol(module, name.plain);
}
