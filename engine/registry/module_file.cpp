/*
 * Takes a plug-in module from a path to registered classes, refusing it before any class is
 * registered if it does not fit. load_module_file loads the library, passes its entry points to
 * register_module_classes and gives the module to the registry only after that succeeds. Until
 * then a local pointer owns the module, so each early return unloads it.
 */
#include "engine/registry/module_file.h"

#include <memory>

#include "engine/registry/class_registry.h"
#include "engine/registry/plugin_module.h"
#include "platform/debug_log.h"
#include "platform/printable_text.h"

namespace {

// The upper 16 bits are the major number and the lower 16 the minor: 0x00010007 gives "1.7".
std::string version_text(int version) {
  return std::to_string(version >> 16) + "." + std::to_string(version & 0xffff);
}

}  // namespace

bool register_module_classes(ClassRegistryC& registry, const ModuleClassListC& classes,
                             const std::string& module_name, ModuleLogC log, std::string& why) {
  why.clear();
  const int version = classes.api_version();
  if (log == ModuleLogC::folder_scan) {
    korv::debug_logf("API version: %d.%d\n", version >> 16, version & 0xffff);
  }
  // The whole number must match, so a different minor version is refused too. This comes before
  // the first descriptor is requested.
  if (version != KORV_PLUGIN_API_VERSION) {
    if (log == ModuleLogC::refusal) {
      korv::debug_logf("%s: API version %d.%d\n", module_name.c_str(), version >> 16,
                       version & 0xffff);
    }
    why = "API version " + version_text(version) + ", not " + version_text(KORV_PLUGIN_API_VERSION);
    return false;
  }
  if (log == ModuleLogC::folder_scan) {
    korv::debug_logf("%d classes\n", classes.classdesc_count());
  }
  // The count is asked anew every round, as a module may describe classes lazily.
  for (int i = 0; i < classes.classdesc_count(); ++i) {
    PluginClass::ClassDescC* desc = classes.classdesc(i);
    // A null descriptor skips just that index, so fewer classes may be registered than the logged
    // count.
    if (desc == nullptr) {
      continue;
    }
    if (log == ModuleLogC::folder_scan) {
      const char* class_name = desc->get_class_name();
      korv::debug_logf(" * %s\n",
                       korv::printable_text(class_name != nullptr ? class_name : "").c_str());
    }
    registry.register_classdesc(desc, module_name);
  }
  return true;
}

bool load_module_file(ClassRegistryC& registry, const std::string& path, std::string& why) {
  why.clear();
  auto module = std::make_unique<PluginModuleC>();
  if (!module->load(path.c_str(), why)) {
    return false;
  }
  // "plugins/wzr.so" is registered as "wzr.so"; a path without a slash is used whole.
  const std::size_t slash = path.rfind('/');
  const std::string file_name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!register_module_classes(registry, module->class_list(), file_name, ModuleLogC::folder_scan,
                               why)) {
    return false;
  }
  registry.keep_module(std::move(module));
  return true;
}
