// The class descriptor of the "Scene" importer, one of the built-in scene classes.
#pragma once

#include "animation/plugin/fixed_class_desc.h"

class SceneImporterDescC : public PluginClass::FixedClassDescC {
 public:
  SceneImporterDescC();
};
