// The checksum the bundle stores for its index and for every entry (zlib's CRC-32), so
// the player finds a damaged byte before it maps a module or reads the document.
#pragma once

#include <cstdint>
#include <span>

std::uint32_t bundle_checksum(std::span<const std::uint8_t> bytes);
