// The class descriptor of the "Scene to Image" image importer, one of the built-in scene classes.
#pragma once

#include "animation/plugin/fixed_class_desc.h"

class NestedScenesC;

// Its objects are made for nested, which outlives them.
class SceneToImageImporterDescC : public PluginClass::FixedClassDescC {
 public:
  explicit SceneToImageImporterDescC(NestedScenesC& nested);

  ModuleObjectC* create() override;

 private:
  NestedScenesC& nested_;
};
