// The class descriptor of the "X-Image" effect, handed out by the img module.
#pragma once

#include "animation/plugin/fixed_class_desc.h"

class XImageDescC : public PluginClass::FixedClassDescC {
 public:
  XImageDescC();
};
