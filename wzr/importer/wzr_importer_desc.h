// The class descriptor of the "WZR 3D Scene" importer, handed out by the wzr module.
// The importers it creates belong to the module whose state it holds.
#pragma once

#include "animation/plugin/fixed_class_desc.h"
#include "wzr/module/wzr_module_state.h"

class WzrImporterDescC : public PluginClass::FixedClassDescC {
 public:
  // A descriptor with a module state of its own.
  WzrImporterDescC();
  explicit WzrImporterDescC(WzrModuleStatePtr state);

  ModuleObjectC* create() override;

 private:
  WzrModuleStatePtr state_;
};
