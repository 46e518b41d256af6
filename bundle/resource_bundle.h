// Reads a resource bundle: the entries (type, name, bytes) appended to the player's
// executable by korv pack. The reader checks the whole index once, against the size of
// the bytes it is given, and afterwards hands out views into those bytes; nothing is
// copied. Used by the player's resource lookup and by korv pack (to replace a bundle).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct BundleEntryC {
  std::string_view type;  // views into the bundle's bytes
  std::string_view name;
  std::span<const std::uint8_t> bytes;
  std::uint32_t checksum = 0;  // as stored (none in the earlier layout)
};

// missing: no bundle; cut: the file lost its end (the ELF headers or the bundle's head
// say it is longer); damaged: it has a bundle whose trailer, head or index is wrong.
enum class BundleReadResult { ok, missing, cut, damaged };

class ResourceBundleC {
 public:
  // Reads the bundle at the end of file (all bytes of the carrying file, which must
  // outlive this object), of the current layout or the earlier one (layout() says
  // which). Unless ok the bundle is empty and error() says why; start() is the bare
  // player's size for a cut or damaged bundle whose head was found.
  BundleReadResult read(std::span<const std::uint8_t> file);

  // True when the entry's bytes match the checksum the index stores for them; always
  // false for the earlier layout, which stores none.
  bool intact(const BundleEntryC& entry) const;
  // 2 for the current layout, 1 for the earlier one, 0 when nothing was read.
  int layout() const { return layout_; }

  // The first entry of that type and name, both compared ignoring ASCII letter case;
  // null when there is none.
  const BundleEntryC* find(std::string_view type, std::string_view name) const;

  const std::vector<BundleEntryC>& entries() const { return entries_; }
  // Offset of the bundle's first byte in the file: the size of the bare player. The
  // whole file when there is no bundle.
  std::uint64_t start() const { return start_; }
  const std::string& error() const { return error_; }

 private:
  BundleReadResult fail(std::string text);
  BundleReadResult read_without_trailer(std::span<const std::uint8_t> file);
  BundleReadResult read_layout(std::span<const std::uint8_t> file, int layout);
  static bool ends_with(std::span<const std::uint8_t> file, const char (&magic)[8]);

  std::vector<BundleEntryC> entries_;
  std::uint64_t start_ = 0;
  int layout_ = 0;
  std::string error_;
};

// True when a and b are equal ignoring ASCII letter case.
bool resource_names_equal(std::string_view a, std::string_view b);
