// The resource bundle's byte layout, shared by its reader (the player, which reads the
// bundle appended to its own executable) and its writer (korv pack). docs/bundle.md
// describes the layout for people.
#pragma once

#include <cstddef>
#include <cstdint>

// The last bytes of a file that carries a bundle end with this text.
inline constexpr char kBundleMagic[8] = {'K', 'O', 'R', 'V', 'B', 'N', 'D', '1'};
// Trailer: bundle start (u64), index offset (u64), magic.
inline constexpr std::size_t kBundleTrailerSize = 8 + 8 + sizeof kBundleMagic;
// Type and name of an entry are 1 to this many bytes.
inline constexpr std::size_t kBundleMaxNameLength = 255;
// The smallest index entry: two one-byte strings with their 16-bit lengths, offset, size.
inline constexpr std::size_t kBundleMinEntrySize = 2 + 1 + 2 + 1 + 8 + 8;

// The resource types the player looks for, and the fixed names of its data.
inline constexpr char kResourceTypeModule[] = "DLL";
inline constexpr char kResourceTypeMusic[] = "MP3";
inline constexpr char kResourceTypeDocument[] = "DMO";
inline constexpr char kResourceNameMusic[] = "music";
inline constexpr char kResourceNameDocument[] = "demo";
// The setup dialog's and the loading window's pictures (PNG files, 400 x 200 pixels).
inline constexpr char kResourceTypePicture[] = "PNG";
inline constexpr char kResourceNameSetupPicture[] = "setup";
inline constexpr char kResourceNameLoadingPicture[] = "loading";
