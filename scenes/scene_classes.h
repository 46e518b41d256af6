// The built-in scene classes as the player and the toolbox register them: the "Scene"
// importer, the "Scene to Image" importer and the "Scene Effect", in this order. Their
// descriptors are process-wide objects that live until exit.
#pragma once

#include <array>

#include "animation/plugin/class_desc.h"

class ClassRegistryC;

// The three descriptors in registration order.
std::array<PluginClass::ClassDescC*, 3> scene_class_descs();

void register_scene_classes(ClassRegistryC& registry);
