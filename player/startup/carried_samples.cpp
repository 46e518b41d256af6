/*
 * Reads the samples-per-pixel setting from the bundle as decimal text, giving 0 when the resource
 * is absent or its text is not an accepted value.
 */
#include "player/startup/carried_samples.h"

#include <algorithm>
#include <span>
#include <string>

#include "bundle/bundle_format.h"
#include "platform/debug_log.h"
#include "platform/printable_text.h"
#include "player/resources.h"

std::int32_t carried_samples() {
  const std::span<const std::byte> bytes =
      find_resource_bytes(kResourceTypeText, kResourceNameSamples);
  if (bytes.data() == nullptr) {
    return 0;
  }
  // Sixteen bytes are more than an accepted value needs and keep the log line short. The match is
  // exact, so "04" or "4" with a newline is refused.
  const std::string text(reinterpret_cast<const char*>(bytes.data()),
                         std::min<std::size_t>(bytes.size(), 16));
  for (const char* allowed : {"2", "4", "8", "16"}) {
    if (bytes.size() == text.size() && text == allowed) {
      return std::stoi(text);
    }
  }
  // korv pack writes only those; anything else draws as a bundle without it does.
  korv::debug_logf("samples per pixel %s in the resources are not 2, 4, 8 or 16: one is used\n",
                   korv::printable_text(text).c_str());
  return 0;
}
