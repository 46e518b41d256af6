// The wzr module's one pseudo-random generator, shared by every item kind that scatters
// things (streams, point clouds) on the drawing thread. It is a plain linear
// congruential generator so a seed gives the same numbers on every machine and in
// every frame: the kinds seed it at the start of each draw.
#pragma once

#include <cstdint>

void seed_item_random(std::uint32_t seed);
// The next number, 0 to 32767.
std::int32_t next_item_random();
// The next number scaled to 0 .. scale: n × scale × (1 / 32767).
float next_item_random_scaled(float scale);
