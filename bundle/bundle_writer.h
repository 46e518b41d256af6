// Writes a resource bundle: korv pack collects the player's modules, document and music
// as entries and appends the bundle to a copy of the player. The reader is
// ResourceBundleC; docs/bundle.md describes the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BundleWriterC {
 public:
  // Adds an entry after the ones added before. False with error set when type or name
  // is empty or longer than 255 bytes, or an entry of that type and name (ignoring
  // letter case) is already there.
  bool add(std::string type, std::string name, std::vector<std::uint8_t> bytes,
           std::string& error);

  // The whole bundle, for a file whose first start bytes are the bare player: the head,
  // the entries' bytes in the order added, the index (with each entry's checksum) and
  // the trailer.
  std::vector<std::uint8_t> write(std::uint64_t start) const;

 private:
  struct EntryC {
    std::string type;
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<EntryC> entries_;
};
