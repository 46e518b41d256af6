/*
 * Runs zlib's CRC-32 from 0 over the span, whose length is a size_t.
 */
#include "bundle/bundle_checksum.h"

#include <zlib.h>

std::uint32_t bundle_checksum(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32_z(0L, bytes.data(), bytes.size()));
}
