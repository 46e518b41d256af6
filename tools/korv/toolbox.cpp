#include "tools/korv/toolbox.h"

#include <cstdio>
#include <filesystem>

#include "engine/registry/module_file.h"
#include "engine/registry/module_list.h"
#include "gldevice/opengl_device_desc.h"
#include "platform/debug_log.h"
#include "platform/executable.h"
#include "platform/folder.h"
#include "scenes/scene_classes.h"

std::string class_id_half_text(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

ToolboxC::ToolboxC(std::string module_folder) {
  if (module_folder.empty()) {
    module_folder = korv::executable_folder();
  }
  // The player's order: the plugins folder first (its classes win), then the device
  // driver, then the named modules, then the built-in scene classes.
  registry_.load_plugins(korv::join_path(module_folder, "plugins").c_str());
  registry_.register_classdesc(opengl_device_class_desc());
  for (const char* name : kPluginModuleStems) {
    load_named_module(module_folder, name);
  }
  scene_classes_.register_with(registry_);
}

ToolboxC::~ToolboxC() = default;

void ToolboxC::load_named_module(const std::string& folder, const char* name) {
  NamedModuleC module;
  module.name = name;
  module.path = korv::join_path(folder, std::string(name) + ".so");
  std::error_code error;
  module.present = std::filesystem::is_regular_file(module.path, error);
  if (module.present) {
    std::string why;
    module.loaded = load_module_file(registry_, module.path, why);
    if (!module.loaded) {
      warnings_.push_back(std::string(name) + ".so failed to be loaded.");
    }
  }
  korv::debug_logf("%s.so: %s\n", name,
                   module.loaded ? "loaded" : (module.present ? "failed" : "not there"));
  named_modules_.push_back(std::move(module));
}

DocumentLoadReportC ToolboxC::load_document(DocumentC& document, const std::string& path) {
  document.set_message_box([this](const char* text, const char* caption) {
    messages_.push_back(std::string(caption) + ": " + text);
  });
  return document.load_file(path.c_str(), &registry_);
}

std::string ToolboxC::load_failure_line(const std::string& path,
                                        const DocumentLoadReportC& report) const {
  const std::string reason = !report.errors.empty()         ? report.errors.front()
                             : !messages_.empty()            ? messages_.front()
                             : !report.failure_text.empty()  ? report.failure_text
                                                             : std::string("no document data");
  return "loading " + path + " failed (result " + std::to_string(report.result) + "): " + reason;
}
