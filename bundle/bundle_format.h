// The resource bundle's byte layout, shared by its reader (the player, which reads the
// bundle appended to its own executable) and its writer (korv pack). docs/bundle.md
// describes the layout for people.
#pragma once

#include <cstddef>
#include <cstdint>

// The last bytes of a file that carries a bundle end with this text.
inline constexpr char kBundleMagic[8] = {'K', 'O', 'R', 'V', 'B', 'N', 'D', '2'};
// Trailer: bundle start (u64), index offset (u64), CRC-32 of the index (u32), magic.
inline constexpr std::size_t kBundleTrailerSize = 8 + 8 + 4 + sizeof kBundleMagic;
// The bundle's first bytes: this text and the bundle's size (u64), so a file whose end
// was cut off can be told from a player that never had a bundle.
inline constexpr char kBundleHeadMagic[8] = {'K', 'O', 'R', 'V', 'B', 'H', 'D', '2'};
inline constexpr std::size_t kBundleHeadSize = sizeof kBundleHeadMagic + 8;
// Type and name of an entry are 1 to this many bytes.
inline constexpr std::size_t kBundleMaxNameLength = 255;
// The smallest index entry: two one-byte strings with their 16-bit lengths, offset,
// size, CRC-32 of the bytes.
inline constexpr std::size_t kBundleMinEntrySize = 2 + 1 + 2 + 1 + 8 + 8 + 4;

// The earlier layout, which korv pack still reads in order to replace it: no head, no
// checksums, a 24-byte trailer (bundle start, index offset, magic).
inline constexpr char kBundleMagicV1[8] = {'K', 'O', 'R', 'V', 'B', 'N', 'D', '1'};
inline constexpr std::size_t kBundleTrailerSizeV1 = 8 + 8 + sizeof kBundleMagicV1;
inline constexpr std::size_t kBundleMinEntrySizeV1 = 2 + 1 + 2 + 1 + 8 + 8;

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
// The two windows' title (plain text, 1 to 255 bytes); without it the title is "Kelp4".
// The libraries the modules need beyond a desktop's (type LIB, named by their file
// name, "libmpg123.so.0"), in the order they are mapped: each after those it needs.
inline constexpr char kResourceTypeLibrary[] = "LIB";
// The font of the bitmap text (a TrueType file).
inline constexpr char kResourceTypeFont[] = "TTF";
inline constexpr char kResourceNameFont[] = "font";
inline constexpr char kResourceTypeText[] = "TXT";
inline constexpr char kResourceNameTitle[] = "title";
// Samples per pixel the player draws with, for smooth edges: decimal text, "2", "4", "8"
// or "16". A bundle without it (every bundle packed before it existed) draws one.
inline constexpr char kResourceNameSamples[] = "samples";
