/*
 * Prepares a class registry for commands that read documents, and turns load problems into text.
 * The constructor does the whole setup: it fills the registry from the module folder, with
 * note_named_module recording what became of the named modules, then adds the built-in classes.
 * load_document reads against that registry and gathers message box texts, which load_failure_line
 * can draw on afterwards.
 */
#include "tools/korv/toolbox.h"

#include <cstdio>
#include <cstring>

#include "platform/debug_log.h"
#include "platform/executable.h"
#include "player/startup/module_loading.h"
#include "scenes/scene_classes.h"

std::string class_id_half_text(std::uint32_t value) {
  char text[16];
  // Ten characters and the terminator, since a 32-bit value needs at most eight hex digits.
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

ToolboxC::ToolboxC(std::string module_folder) {
  if (module_folder.empty()) {
    module_folder = korv::executable_folder();
  }
  // The player's module set (the plugins folder first, its classes win), then the
  // built-in scene classes.
  ModuleSetStepsC steps;
  steps.found = [this](const ModuleSetEntryC& entry) { note_named_module(entry); };
  // The toolbox is a batch run: the modules it loads show no message boxes.
  registry_.set_host_interaction(HostInteraction::batch);
  fill_module_set(registry_, module_folder, steps);
  scene_classes_.register_with(registry_);
}

ToolboxC::~ToolboxC() = default;

void ToolboxC::note_named_module(const ModuleSetEntryC& entry) {
  NamedModuleC module;
  // "wzr.so" becomes "wzr". The ending is not checked, so file_name has to end in ".so".
  module.name = entry.file_name.substr(0, entry.file_name.size() - std::strlen(".so"));
  module.path = entry.path;
  module.present = entry.present;
  module.loaded = entry.loaded;
  // An absent module gives no warning; it is just logged and recorded as not present.
  if (module.present && !module.loaded) {
    warnings_.push_back(entry.file_name + " failed to be loaded.");
  }
  korv::debug_logf("%s: %s\n", entry.file_name.c_str(),
                   module.loaded ? "loaded" : (module.present ? "failed" : "not there"));
  named_modules_.push_back(std::move(module));
}

DocumentLoadReportC ToolboxC::load_document(DocumentC& document, const std::string& path) {
  // The handler captures this, so the toolbox must outlive a document that may still call it.
  document.set_message_box([this](const char* text, const char* caption) {
    messages_.push_back(std::string(caption) + ": " + text);
  });
  return document.load_file(path.c_str(), &registry_);
}

std::string ToolboxC::load_failure_line(const std::string& path,
                                        const DocumentLoadReportC& report) const {
  // The first text found wins, from the report's errors through the kept messages to failure_text,
  // so the reason is never blank for want of a source.
  const std::string reason = !report.errors.empty()         ? report.errors.front()
                             : !messages_.empty()            ? messages_.front()
                             : !report.failure_text.empty()  ? report.failure_text
                                                             : std::string("no document data");
  return "loading " + path + " failed (result " + std::to_string(report.result) + "): " + reason;
}
