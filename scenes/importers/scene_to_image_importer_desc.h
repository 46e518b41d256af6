// The class descriptor of the "Scene to Image" image importer, one of the built-in scene classes.
#pragma once

#include "animation/plugin/fixed_class_desc.h"

class SceneToImageImporterDescC : public PluginClass::FixedClassDescC {
 public:
  SceneToImageImporterDescC();
};
