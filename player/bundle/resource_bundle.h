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
};

enum class BundleReadResult { ok, missing, damaged };

class ResourceBundleC {
 public:
  // Reads the bundle at the end of file (all bytes of the carrying file, which must
  // outlive this object). missing: the file ends without a bundle; damaged: it has a
  // bundle's trailer but the trailer or the index does not fit the file (error() says
  // what). In both cases the bundle is empty.
  BundleReadResult read(std::span<const std::uint8_t> file);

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

  std::vector<BundleEntryC> entries_;
  std::uint64_t start_ = 0;
  std::string error_;
};

// True when a and b are equal ignoring ASCII letter case.
bool resource_names_equal(std::string_view a, std::string_view b);
