// How large a music file may be, for every program that reads one: demo's "music.mp3",
// korv play's and korv render's --music, and the sound module opening a stream by file
// name. Larger files are refused before a byte is read (a soundtrack of an hour at the
// highest bitrate is some 140 MiB; stream lengths travel as 32-bit counts).
#pragma once

#include <cstdint>

#include "platform/regular_file.h"

inline constexpr korv::FileLimitC kMusicFileLimit{std::uint64_t{256} << 20, "music"};
