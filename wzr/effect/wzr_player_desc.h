// The class descriptor of the "WZR Player" effect, handed out by the wzr module as its
// second class.
#pragma once

#include "animation/plugin/fixed_class_desc.h"

class WzrPlayerDescC : public PluginClass::FixedClassDescC {
 public:
  WzrPlayerDescC();
};
