// The descriptive texts every class descriptor of the wzr module reports.
#pragma once

inline constexpr const char* kWzrAuthorText = "The Korvalin developers";
inline constexpr const char* kWzrCopyrightText = "Copyright (c) The Korvalin developers";
inline constexpr const char* kWzrWebAddress = "https://korvalin.org/wzr";
