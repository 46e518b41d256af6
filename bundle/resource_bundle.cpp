#include "bundle/resource_bundle.h"

#include <cstring>

#include "bundle/bundle_checksum.h"
#include "bundle/bundle_format.h"
#include "platform/elf_check.h"
#include "platform/printable_text.h"

namespace {

std::uint64_t load_le(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

// Reads the index front to back; every read checks what is left first.
class IndexCursorC {
 public:
  explicit IndexCursorC(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t left() const { return bytes_.size() - position_; }

  bool read(std::size_t count, std::uint64_t& value) {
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
    if (!read(2, length) || length == 0 || length > kBundleMaxNameLength || left() < length) {
      return false;
    }
    text = std::string_view(reinterpret_cast<const char*>(bytes_.data() + position_),
                            static_cast<std::size_t>(length));
    position_ += static_cast<std::size_t>(length);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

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

BundleReadResult ResourceBundleC::fail(std::string text) {
  entries_.clear();
  error_ = std::move(text);
  return BundleReadResult::damaged;
}

bool ResourceBundleC::ends_with(std::span<const std::uint8_t> file, const char (&magic)[8]) {
  return file.size() >= sizeof magic &&
         std::memcmp(file.data() + file.size() - sizeof magic, magic, sizeof magic) == 0;
}

BundleReadResult ResourceBundleC::read(std::span<const std::uint8_t> file) {
  entries_.clear();
  error_.clear();
  start_ = file.size();
  layout_ = 0;
  if (ends_with(file, kBundleMagic) && file.size() >= kBundleTrailerSize) {
    return read_layout(file, 2);
  }
  if (ends_with(file, kBundleMagicV1) && file.size() >= kBundleTrailerSizeV1) {
    return read_layout(file, 1);
  }
  return read_without_trailer(file);
}

// No trailer: a bare player, unless the player's own ELF headers say it should be
// longer, or a bundle's head follows its last byte: then the file lost its end.
BundleReadResult ResourceBundleC::read_without_trailer(std::span<const std::uint8_t> file) {
  const std::uint64_t extent = korv::elf_file_extent(file);
  if (extent > file.size()) {
    error_ = "the player file is cut (" + std::to_string(file.size()) + " of at least " +
             std::to_string(extent) + " bytes)";
    return BundleReadResult::cut;
  }
  if (extent == 0 || file.size() - extent < kBundleHeadSize ||
      std::memcmp(file.data() + extent, kBundleHeadMagic, sizeof kBundleHeadMagic) != 0) {
    error_ = "no resource bundle";
    return BundleReadResult::missing;
  }
  const std::uint64_t size = load_le(file.data() + extent + sizeof kBundleHeadMagic, 8);
  start_ = extent;
  if (size > file.size() - extent) {
    error_ = "the player file is cut (" + std::to_string(file.size()) + " of " +
             std::to_string(extent + size) + " bytes)";
    return BundleReadResult::cut;
  }
  const BundleReadResult result =
      fail("its resource bundle has no trailer (the file ends with " +
           korv::hex_bytes(file.data() + file.size() - sizeof kBundleMagic, sizeof kBundleMagic) +
           ")");
  start_ = extent;
  return result;
}

BundleReadResult ResourceBundleC::read_layout(std::span<const std::uint8_t> file, int layout) {
  const std::size_t trailer_size = layout == 2 ? kBundleTrailerSize : kBundleTrailerSizeV1;
  const std::size_t min_entry = layout == 2 ? kBundleMinEntrySize : kBundleMinEntrySizeV1;
  const std::uint64_t trailer = file.size() - trailer_size;
  const std::uint64_t start = load_le(file.data() + trailer, 8);
  const std::uint64_t index = load_le(file.data() + trailer + 8, 8);
  if (index > trailer) {
    return fail("the index offset lies beyond the end of the file");
  }
  if (start > index) {
    return fail("the bundle starts after its index");
  }
  if (layout == 2) {
    if (index - start < kBundleHeadSize ||
        std::memcmp(file.data() + start, kBundleHeadMagic, sizeof kBundleHeadMagic) != 0) {
      return fail("the bundle's head is not at its start");
    }
    if (load_le(file.data() + start + sizeof kBundleHeadMagic, 8) != file.size() - start) {
      return fail("the bundle's size is not the file's (bytes lost or added)");
    }
  }

  const std::span<const std::uint8_t> index_bytes =
      file.subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(trailer - index));
  IndexCursorC cursor(index_bytes);
  std::uint64_t count = 0;
  if (!cursor.read(4, count)) {
    return fail("the index is cut short before its entry count");
  }
  if (count > cursor.left() / min_entry) {
    return fail("the index claims " + std::to_string(count) + " entries but holds at most " +
                std::to_string(cursor.left() / min_entry));
  }
  entries_.reserve(static_cast<std::size_t>(count));
  const std::uint64_t first_byte = layout == 2 ? start + kBundleHeadSize : start;
  for (std::uint64_t i = 0; i < count; ++i) {
    BundleEntryC entry;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;
    if (!cursor.read_name(entry.type) || !cursor.read_name(entry.name) ||
        !cursor.read(8, offset) || !cursor.read(8, size) ||
        (layout == 2 && !cursor.read(4, checksum))) {
      return fail("index entry " + std::to_string(i) + " is cut short or has a bad name");
    }
    // Entry bytes lie between the bundle's head and its index; written this way the
    // comparisons cannot overflow.
    if (offset < first_byte || offset > index || size > index - offset) {
      return fail("the bytes of entry " + std::to_string(i) + " (" +
                  korv::printable_text(entry.type) + " " + korv::printable_text(entry.name) +
                  ") lie outside the bundle");
    }
    entry.bytes = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    entry.checksum = static_cast<std::uint32_t>(checksum);
    entries_.push_back(entry);
  }
  if (cursor.left() != 0) {
    return fail("the index has " + std::to_string(cursor.left()) + " bytes after its last entry");
  }
  if (layout == 2 && bundle_checksum(index_bytes) != load_le(file.data() + trailer + 16, 4)) {
    return fail("its index does not match its checksum");
  }
  start_ = start;
  layout_ = layout;
  return BundleReadResult::ok;
}

bool ResourceBundleC::intact(const BundleEntryC& entry) const {
  return layout_ == 2 && bundle_checksum(entry.bytes) == entry.checksum;
}

const BundleEntryC* ResourceBundleC::find(std::string_view type, std::string_view name) const {
  for (const BundleEntryC& entry : entries_) {
    if (resource_names_equal(entry.type, type) && resource_names_equal(entry.name, name)) {
      return &entry;
    }
  }
  return nullptr;
}
