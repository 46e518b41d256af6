// The class descriptor of the "WZR Player" effect, handed out by the wzr module as its
// second class.
// The effects it creates belong to the module whose state it holds.
#pragma once

#include "animation/plugin/fixed_class_desc.h"
#include "wzr/module/wzr_module_state.h"

class WzrPlayerDescC : public PluginClass::FixedClassDescC {
 public:
  // A descriptor with a module state of its own.
  WzrPlayerDescC();
  explicit WzrPlayerDescC(WzrModuleStatePtr state);

  ModuleObjectC* create() override;

 private:
  WzrModuleStatePtr state_;
};
