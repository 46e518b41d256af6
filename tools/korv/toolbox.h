// What every toolbox command that reads documents sets up, as the player does: a class
// registry filled from the "plugins" folder beside korv, the OpenGL device driver, and
// the named modules (wzr, img, jp2, png2) found in korv's own folder. Commands keep a
// DocumentC declared after the ToolboxC, so the document is released first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/registry/class_registry.h"
#include "scenes/scene_classes.h"

struct ModuleSetEntryC;

struct NamedModuleC {
  std::string name;       // "wzr"
  std::string path;       // where it was looked for
  bool present = false;   // the file exists
  bool loaded = false;    // loaded and registered
};

class ToolboxC {
 public:
  // module_folder is where the named modules and the "plugins" folder are looked for;
  // empty means korv's own folder.
  explicit ToolboxC(std::string module_folder = {});
  ToolboxC(const ToolboxC&) = delete;
  ToolboxC& operator=(const ToolboxC&) = delete;
  ~ToolboxC();

  ClassRegistryC& registry() { return registry_; }
  const std::vector<NamedModuleC>& named_modules() const { return named_modules_; }
  // One line per named module that is there but could not be used.
  const std::vector<std::string>& warnings() const { return warnings_; }

  // Loads the document at path into document. The reader's message boxes are not
  // shown: their texts are kept in messages() for the command's report.
  DocumentLoadReportC load_document(DocumentC& document, const std::string& path);
  const std::vector<std::string>& messages() const { return messages_; }
  // "loading DOC failed (result N): <the first error text or message>".
  std::string load_failure_line(const std::string& path, const DocumentLoadReportC& report) const;

 private:
  void note_named_module(const ModuleSetEntryC& entry);

  // Declared first so the modules it keeps are unloaded last, after everything else here.
  ClassRegistryC registry_;
  // What the built-in scene classes' objects share; documents are released before it.
  SceneClassesC scene_classes_;
  std::vector<NamedModuleC> named_modules_;
  std::vector<std::string> warnings_;
  std::vector<std::string> messages_;
};

// "0x18da039d" for one half of a class identifier.
std::string class_id_half_text(std::uint32_t value);
