// The descriptive texts the descriptors of the built-in scene classes report.
#pragma once

inline constexpr const char* kScenesAuthorText = "The Korvalin developers";
inline constexpr const char* kScenesCopyrightText = "Copyright (c) The Korvalin developers";
inline constexpr const char* kScenesWebAddress = "https://korvalin.org/scenes";
