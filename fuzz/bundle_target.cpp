// The resource bundle at the end of a player: read the index, then look up and touch
// every entry and the names the player asks for.
#include <cstdint>

#include "bundle/resource_bundle.h"
#include "engine/registry/module_list.h"
#include "fuzz/fuzz_targets.h"

int fuzz_bundle(const std::uint8_t* data, std::size_t size) {
  ResourceBundleC bundle;
  if (bundle.read(std::span<const std::uint8_t>(data, size)) != BundleReadResult::ok) {
    return 0;
  }
  std::uint32_t sum = 0;
  for (const BundleEntryC& entry : bundle.entries()) {
    const BundleEntryC* found = bundle.find(entry.type, entry.name);
    if (found == nullptr) {
      __builtin_trap();  // an entry the index holds must be found by its own names
    }
    for (std::uint8_t byte : entry.bytes) {
      sum += byte;
    }
    sum += bundle.intact(entry) ? 1U : 0U;
  }
  for (const char* name : kAllModuleNames) {
    (void)bundle.find("DLL", name);
  }
  (void)bundle.find("MP3", "music");
  (void)bundle.find("DMO", "demo");
  volatile std::uint32_t sink = sum;
  (void)sink;
  return 0;
}
