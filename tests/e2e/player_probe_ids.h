// Class identifiers of the player test effects (player_probe_module.cpp).
#pragma once

#include "animation/plugin/class_id.h"

namespace player_probe {

inline const ClassIdentifierC kProbeEffectId{0x7E570003, 1};
inline const ClassIdentifierC kEscapeEffectId{0x7E570003, 2};
inline const ClassIdentifierC kLayoutMarksEffectId{0x7E570003, 3};
inline const ClassIdentifierC kSlowImporterId{0x7E570003, 4};

}  // namespace player_probe
