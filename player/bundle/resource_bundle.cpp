/*
 * Parses a bundle from the end of a file backwards: magic, trailer, then the index, whose entries
 * become views into the caller's bytes. Nothing is copied, so those bytes must outlive the
 * ResourceBundleC. Each offset and count is checked against the file before use, and one bad entry
 * rejects the whole bundle. Lookup then walks the entries and ignores ASCII letter case.
 */
#include "player/bundle/resource_bundle.h"

#include <cstring>

#include "player/bundle/bundle_format.h"

namespace {

std::uint64_t load_le(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  // Starts at the highest byte, so 02 01 gives 0x01 and then 0x0102. The test comes before the
  // decrement takes effect, which lets an unsigned index stop at zero.
  for (std::size_t i = count; i-- > 0;) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

// Reads the index front to back; every read checks what is left first.
class IndexCursorC {
 public:
  explicit IndexCursorC(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Cannot wrap, because position_ only advances by amounts already compared with what is left.
  std::size_t left() const { return bytes_.size() - position_; }

  bool read(std::size_t count, std::uint64_t& value) {
    // A failed read consumes nothing and leaves value as it was.
    if (left() < count) {
      return false;
    }
    value = load_le(bytes_.data() + position_, count);
    position_ += count;
    return true;
  }

  // A 16-bit length and that many bytes, 1 to kBundleMaxNameLength of them.
  bool read_name(std::string_view& text) {
    std::uint64_t length = 0;
    // The order matters: length holds a real value only once read has succeeded, and left() is
    // then taken after the two length bytes.
    if (!read(2, length) || length == 0 || length > kBundleMaxNameLength || left() < length) {
      return false;
    }
    // A view into the index, not a terminated string.
    text = std::string_view(reinterpret_cast<const char*>(bytes_.data() + position_),
                            static_cast<std::size_t>(length));
    position_ += static_cast<std::size_t>(length);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Folds A to Z only, whatever the locale; other bytes, such as those of UTF-8 letters, must match
// exactly.
char fold_case(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool resource_names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_case(a[i]) != fold_case(b[i])) {
      return false;
    }
  }
  return true;
}

// Gives callers all or nothing: entries parsed before the bad one are dropped too.
BundleReadResult ResourceBundleC::fail(std::string text) {
  entries_.clear();
  error_ = std::move(text);
  return BundleReadResult::damaged;
}

BundleReadResult ResourceBundleC::read(std::span<const std::uint8_t> file) {
  entries_.clear();
  error_.clear();
  // Until a bundle proves good, start_ is the file's full size, so a missing or damaged one leaves
  // the whole file counted as lying before it.
  start_ = file.size();
  // The size test guards both the magic comparison and the trailer subtraction below.
  if (file.size() < kBundleTrailerSize ||
      std::memcmp(file.data() + file.size() - sizeof kBundleMagic, kBundleMagic,
                  sizeof kBundleMagic) != 0) {
    error_ = "no resource bundle";
    return BundleReadResult::missing;
  }
  const std::uint64_t trailer = file.size() - kBundleTrailerSize;
  const std::uint64_t start = load_le(file.data() + trailer, 8);
  const std::uint64_t index = load_le(file.data() + trailer + 8, 8);
  // Together with the next test this establishes start <= index <= trailer, which the subtractions
  // further down rely on and which makes the casts to size_t lossless.
  if (index > trailer) {
    return fail("the index offset lies beyond the end of the file");
  }
  if (start > index) {
    return fail("the bundle starts after its index");
  }

  IndexCursorC cursor(file.subspan(static_cast<std::size_t>(index),
                                   static_cast<std::size_t>(trailer - index)));
  std::uint64_t count = 0;
  if (!cursor.read(4, count)) {
    return fail("the index is cut short before its entry count");
  }
  // Checked before reserving, so a false count cannot ask for a huge allocation. An entry takes at
  // least 22 bytes, so 100 bytes left allow at most 4.
  if (count > cursor.left() / kBundleMinEntrySize) {
    return fail("the index claims " + std::to_string(count) + " entries but holds at most " +
                std::to_string(cursor.left() / kBundleMinEntrySize));
  }
  entries_.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    BundleEntryC entry;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    if (!cursor.read_name(entry.type) || !cursor.read_name(entry.name) ||
        !cursor.read(8, offset) || !cursor.read(8, size)) {
      return fail("index entry " + std::to_string(i) + " is cut short or has a bad name");
    }
    // Entry bytes lie between the bundle's start and its index; written this way the
    // comparisons cannot overflow.
    if (offset < start || offset > index || size > index - offset) {
      return fail("the bytes of entry " + std::to_string(i) + " (" + std::string(entry.type) +
                  " " + std::string(entry.name) + ") lie outside the bundle");
    }
    entry.bytes = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    entries_.push_back(entry);
  }
  // Leftover bytes mean that the count and the index disagree, which is treated as damage.
  if (cursor.left() != 0) {
    return fail("the index has " + std::to_string(cursor.left()) + " bytes after its last entry");
  }
  start_ = start;
  return BundleReadResult::ok;
}

const BundleEntryC* ResourceBundleC::find(std::string_view type, std::string_view name) const {
  for (const BundleEntryC& entry : entries_) {
    if (resource_names_equal(entry.type, type) && resource_names_equal(entry.name, name)) {
      // The first match wins, since read does not look for duplicates. The pointer is good until
      // the next read clears the entries.
      return &entry;
    }
  }
  return nullptr;
}
