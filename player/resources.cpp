#include "player/resources.h"

// Until the executable carries a bundle, every resource is missing and nothing maps:
// the start-up code then reports the missing resource as it would for a damaged one.

std::span<const std::byte> find_resource_bytes(const char* /*type*/, const char* /*name*/) {
  return {};
}

void* map_module(std::span<const std::byte> /*image*/) { return nullptr; }

void* find_module_export(void* /*module*/, const char* /*name*/) { return nullptr; }

void* find_module_export(void* /*module*/, int /*position*/) { return nullptr; }
