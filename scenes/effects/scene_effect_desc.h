// The class descriptor of the "Scene Effect" effect, one of the built-in scene classes.
#pragma once

#include "animation/plugin/fixed_class_desc.h"

class SceneEffectDescC : public PluginClass::FixedClassDescC {
 public:
  SceneEffectDescC();
};
