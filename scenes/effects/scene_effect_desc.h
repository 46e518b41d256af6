// The class descriptor of the "Scene Effect" effect, one of the built-in scene classes.
#pragma once

#include "animation/plugin/fixed_class_desc.h"

class NestedScenesC;

// Its objects are made for nested, which outlives them.
class SceneEffectDescC : public PluginClass::FixedClassDescC {
 public:
  explicit SceneEffectDescC(NestedScenesC& nested);

  ModuleObjectC* create() override;

 private:
  NestedScenesC& nested_;
};
