#include "bundle/bundle_writer.h"

#include "bundle/bundle_checksum.h"
#include "bundle/bundle_format.h"
#include "bundle/resource_bundle.h"

namespace {

void store_le(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

void store_name(std::vector<std::uint8_t>& out, const std::string& text) {
  store_le(out, text.size(), 2);
  out.insert(out.end(), text.begin(), text.end());
}

bool valid_name(const std::string& text) {
  return !text.empty() && text.size() <= kBundleMaxNameLength;
}

}  // namespace

bool BundleWriterC::add(std::string type, std::string name, std::vector<std::uint8_t> bytes,
                        std::string& error) {
  if (!valid_name(type) || !valid_name(name)) {
    error = "a resource type and name must be 1 to 255 bytes long";
    return false;
  }
  for (const EntryC& entry : entries_) {
    if (resource_names_equal(entry.type, type) && resource_names_equal(entry.name, name)) {
      error = "the bundle already holds " + type + " " + name;
      return false;
    }
  }
  entries_.push_back({std::move(type), std::move(name), std::move(bytes)});
  return true;
}

std::vector<std::uint8_t> BundleWriterC::write(std::uint64_t start) const {
  std::vector<std::uint8_t> out(kBundleHeadMagic, kBundleHeadMagic + sizeof kBundleHeadMagic);
  store_le(out, 0, 8);  // the bundle's size, filled in at the end
  std::vector<std::uint64_t> offsets;
  for (const EntryC& entry : entries_) {
    offsets.push_back(start + out.size());
    out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
  }
  const std::uint64_t index = start + out.size();
  store_le(out, entries_.size(), 4);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    store_name(out, entries_[i].type);
    store_name(out, entries_[i].name);
    store_le(out, offsets[i], 8);
    store_le(out, entries_[i].bytes.size(), 8);
    store_le(out, bundle_checksum(entries_[i].bytes), 4);
  }
  const std::size_t index_at = static_cast<std::size_t>(index - start);
  const std::uint32_t index_checksum =
      bundle_checksum(std::span(out).subspan(index_at, out.size() - index_at));
  store_le(out, start, 8);
  store_le(out, index, 8);
  store_le(out, index_checksum, 4);
  out.insert(out.end(), kBundleMagic, kBundleMagic + sizeof kBundleMagic);
  const std::uint64_t size = out.size();
  for (std::size_t i = 0; i < 8; ++i) {
    out[sizeof kBundleHeadMagic + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  return out;
}
