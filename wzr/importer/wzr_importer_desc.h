// The class descriptor of the "WZR 3D Scene" importer, handed out by the wzr module.
#pragma once

#include "animation/plugin/fixed_class_desc.h"

class WzrImporterDescC : public PluginClass::FixedClassDescC {
 public:
  WzrImporterDescC();
};
