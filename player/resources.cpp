/*
 * Passes requests on to the bundle code, changing only the pointer type of the bytes, so a
 * returned span views the same memory the lookup found.
 */
#include "player/resources.h"

#include <cstdint>
#include <string>

#include "bundle/embedded_resources.h"
#include "platform/debug_log.h"

// The bundle code works on bytes as std::uint8_t; the seam hands out std::byte.

std::span<const std::byte> find_resource_bytes(const char* type, const char* name) {
  const std::span<const std::uint8_t> bytes = find_embedded_resource(type, name);
  return {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()};
}

void* map_module(std::span<const std::byte> image) {
  std::string error;
  void* module = load_module_image(
      {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()}, "module", error);
  if (module == nullptr) {
    korv::debug_logf("map_module: %s\n", error.c_str());
  }
  return module;
}

void* find_module_export(void* module, const char* name) {
  return find_module_export_named(module, name);
}

void* find_module_export(void* module, int position) {
  // A negative position is turned away before the cast, which would make it a huge unsigned
  // number: -1 would become 4294967295.
  return position < 0 ? nullptr : find_module_export_at(module, static_cast<unsigned>(position));
}
