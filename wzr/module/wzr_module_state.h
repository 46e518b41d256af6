// What one loaded wzr module remembers while it is loaded: the time base its WZR Player
// effects last started with, the custom attribute warnings and reload answer, and the
// item kinds' random generator. The module entry makes one and hands it to its class
// descriptors, which hand it to every object they make, and those to the objects they
// make in turn. An importer, effect or scene reader made on its own (by a tool or a
// test) makes a state of its own. Nothing of it is stored in documents.
#pragma once

#include <memory>

#include "wzr/attributes/attribute_state.h"
#include "wzr/effect/player_time.h"
#include "wzr/scene/item_random.h"

class WzrModuleStateC {
 public:
  WzrModuleStateC() = default;
  WzrModuleStateC(const WzrModuleStateC&) = delete;
  WzrModuleStateC& operator=(const WzrModuleStateC&) = delete;

  PlayerTimeC player_time;
  AttributeStateC attributes{player_time};
  // Shared with the items that draw from it, which may outlive a scene reader's state.
  std::shared_ptr<ItemRandomC> random = std::make_shared<ItemRandomC>();
};

using WzrModuleStatePtr = std::shared_ptr<WzrModuleStateC>;

inline WzrModuleStatePtr make_wzr_module_state() { return std::make_shared<WzrModuleStateC>(); }
