// The samples per pixel a packed player draws with: the bundle's TXT "samples" entry
// (written by korv pack --msaa), read by the player's start before its devices start.
#pragma once

#include <cstdint>

// 2, 4, 8 or 16 from the bundle; 0 (one sample) when it carries none or something else.
std::int32_t carried_samples();
