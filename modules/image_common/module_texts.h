// The descriptive texts every class descriptor of the image modules reports.
#pragma once

inline constexpr const char* kImageAuthorText = "The Korvalin developers";
inline constexpr const char* kImageCopyrightText = "Copyright (c) The Korvalin developers";
inline constexpr const char* kImageWebAddress = "https://korvalin.org/images";
