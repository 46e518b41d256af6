#include "engine/registry/module_file.h"

#include <memory>

#include "engine/registry/class_registry.h"
#include "engine/registry/plugin_module.h"
#include "platform/debug_log.h"
#include "platform/printable_text.h"

bool load_module_file(ClassRegistryC& registry, const std::string& path, std::string& why) {
  why.clear();
  auto module = std::make_unique<PluginModuleC>();
  if (!module->load(path.c_str(), why)) {
    return false;
  }
  const int version = module->get_api_version();
  korv::debug_logf("API version: %d.%d\n", version >> 16, version & 0xffff);
  if (version != KORV_PLUGIN_API_VERSION) {
    why = "API version " + std::to_string(version >> 16) + "." +
          std::to_string(version & 0xffff) + ", not " +
          std::to_string(KORV_PLUGIN_API_VERSION >> 16) + "." +
          std::to_string(KORV_PLUGIN_API_VERSION & 0xffff);
    return false;
  }
  const std::size_t slash = path.rfind('/');
  const std::string file_name = slash == std::string::npos ? path : path.substr(slash + 1);
  korv::debug_logf("%d classes\n", module->get_classdesc_count());
  // The count is asked anew every round, as a module may describe classes lazily.
  for (int i = 0; i < module->get_classdesc_count(); ++i) {
    PluginClass::ClassDescC* desc = module->get_classdesc(i);
    if (desc == nullptr) {
      continue;
    }
    const char* class_name = desc->get_class_name();
    korv::debug_logf(" * %s\n", korv::printable_text(class_name != nullptr ? class_name : "").c_str());
    registry.register_classdesc(desc, file_name);
  }
  registry.keep_module(std::move(module));
  return true;
}
