/*
 * Collects library names and symbol versions from an ELF file by way of its section headers.
 * read_elf_needs empties the result and hands the bytes to ElfNeedsReaderC, whose run goes over
 * the sections in file order and passes them by type to dynamic or version_needs; both find their
 * strings through string_table and copy them out with text. compare_version_numbers and
 * highest_version work on version names alone, number by number as version_numbers splits them.
 */
#include "platform/elf_dependencies.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace korv {
namespace {

// Far more than any real file holds; a damaged count is refused before a long walk.
constexpr std::uint64_t kMaxEntries = 1U << 16;

bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
  // Compares size with what is left after offset, so no sum of two values from the file can
  // overflow.
  return offset <= limit && size <= limit - offset;
}

class ElfNeedsReaderC {
 public:
  ElfNeedsReaderC(std::span<const std::uint8_t> bytes, ElfNeedsC& needs, std::string& error)
      : bytes_(bytes), needs_(needs), error_(error) {}

  bool run() {
    if (!inside(0, sizeof(ElfW(Ehdr)), bytes_.size())) {
      return fail("too short for an ELF header");
    }
    header_ = load<ElfW(Ehdr)>(0);
    if (std::memcmp(header_.e_ident, ELFMAG, SELFMAG) != 0) {
      return fail("not an ELF file");
    }
    if (header_.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)) {
      return fail("not an ELF file of this machine's word size");
    }
    // The tables are found by section type, so a file without section headers cannot be read here,
    // even if it would load.
    if (header_.e_shnum == 0) {
      return fail("has no section headers");
    }
    if (header_.e_shentsize != sizeof(ElfW(Shdr)) ||
        !inside(header_.e_shoff, std::uint64_t{header_.e_shnum} * sizeof(ElfW(Shdr)),
                bytes_.size())) {
      return fail("its section headers lie outside the file");
    }
    for (unsigned i = 0; i < header_.e_shnum; ++i) {
      const auto section = section_header(i);
      if (section.sh_type == SHT_DYNAMIC && !dynamic(section)) {
        return false;
      }
      if (section.sh_type == SHT_GNU_verneed && !version_needs(section)) {
        return false;
      }
    }
    return true;
  }

 private:
  template <typename T>
  T load(std::uint64_t offset) const {
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }

  bool fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  // index must be below e_shnum. run has bounded the whole header table by then, so the load needs
  // no test of its own.
  ElfW(Shdr) section_header(unsigned index) const {
    return load<ElfW(Shdr)>(header_.e_shoff + std::uint64_t{index} * sizeof(ElfW(Shdr)));
  }

  // The string table section a table's sh_link names.
  bool string_table(unsigned index, ElfW(Shdr)& table) {
    if (index >= header_.e_shnum) {
      return fail("a table names a string table that does not exist");
    }
    table = section_header(index);
    // text builds its pointer from sh_offset and sh_size without testing them against the file, so
    // a table has to pass here first.
    if (table.sh_type != SHT_STRTAB || !inside(table.sh_offset, table.sh_size, bytes_.size())) {
      return fail("a string table lies outside the file");
    }
    return true;
  }

  // The text at offset in table, which must end inside it.
  bool text(const ElfW(Shdr)& table, std::uint64_t offset, std::string& out) {
    if (offset >= table.sh_size) {
      return fail("a name lies outside its string table");
    }
    const auto* start = reinterpret_cast<const char*>(bytes_.data() + table.sh_offset + offset);
    // The search is held to the rest of the table: at offset 90 of a 100-byte table the zero byte
    // must come within 10 bytes.
    const std::size_t room = static_cast<std::size_t>(table.sh_size - offset);
    const void* end = std::memchr(start, '\0', room);
    if (end == nullptr) {
      return fail("a name runs past its string table");
    }
    out.assign(start, static_cast<const char*>(end));
    return true;
  }

  bool dynamic(const ElfW(Shdr)& section) {
    if (!inside(section.sh_offset, section.sh_size, bytes_.size())) {
      return fail("the dynamic section lies outside the file");
    }
    ElfW(Shdr) strings;
    if (!string_table(section.sh_link, strings)) {
      return false;
    }
    const std::uint64_t count = section.sh_size / sizeof(ElfW(Dyn));
    for (std::uint64_t i = 0; i < count && i < kMaxEntries; ++i) {
      const auto entry = load<ElfW(Dyn)>(section.sh_offset + i * sizeof(ElfW(Dyn)));
      // The section may have spare entries behind the end marker, and they must not be taken for
      // needs.
      if (entry.d_tag == DT_NULL) {
        break;
      }
      if (entry.d_tag == DT_NEEDED) {
        std::string name;
        if (!text(strings, entry.d_un.d_val, name)) {
          return false;
        }
        needs_.libraries.push_back(std::move(name));
      }
    }
    return true;
  }

  // Each library record leads through vn_aux to its versions and through vn_next to the next
  // library, both as byte distances from the record itself. The library name is copied into each
  // version, so the flat list keeps the pairing.
  bool version_needs(const ElfW(Shdr)& section) {
    if (!inside(section.sh_offset, section.sh_size, bytes_.size())) {
      return fail("the version needs lie outside the file");
    }
    ElfW(Shdr) strings;
    if (!string_table(section.sh_link, strings)) {
      return false;
    }
    const std::uint64_t end = section.sh_offset + section.sh_size;
    std::uint64_t offset = section.sh_offset;
    for (std::uint64_t n = 0; n < kMaxEntries; ++n) {
      if (!inside(offset, sizeof(ElfW(Verneed)), end)) {
        return fail("a version need lies outside its section");
      }
      const auto need = load<ElfW(Verneed)>(offset);
      std::string library;
      if (!text(strings, need.vn_file, library)) {
        return false;
      }
      std::uint64_t aux_offset = offset + need.vn_aux;
      // The inner walk ends at vn_cnt versions or at a zero link, whichever comes first.
      for (unsigned a = 0; a < need.vn_cnt; ++a) {
        if (aux_offset < offset || !inside(aux_offset, sizeof(ElfW(Vernaux)), end)) {
          return fail("a version name lies outside its section");
        }
        const auto aux = load<ElfW(Vernaux)>(aux_offset);
        ElfNeedsC::VersionC version;
        version.library = library;
        if (!text(strings, aux.vna_name, version.name)) {
          return false;
        }
        needs_.versions.push_back(std::move(version));
        if (aux.vna_next == 0) {
          break;
        }
        aux_offset += aux.vna_next;
      }
      if (need.vn_next == 0) {
        return true;
      }
      // vn_next is unsigned and not 0 here, so the walk moves forward and cannot circle. The next
      // round tests the new place before reading it.
      offset += need.vn_next;
    }
    return fail("too many version needs");
  }

  std::span<const std::uint8_t> bytes_;
  ElfNeedsC& needs_;
  std::string& error_;
  ElfW(Ehdr) header_{};
};

// The numbers of "2.34.1", one by one; a part that is no number counts as 0.
std::vector<unsigned long> version_numbers(const std::string& text) {
  std::vector<unsigned long> numbers;
  std::size_t start = 0;
  // <= lets a text that ends in a dot give a last empty part: "2." becomes 2 and 0. An empty text
  // gives a single 0.
  while (start <= text.size()) {
    const std::size_t dot = text.find('.', start);
    const std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
    unsigned long value = 0;
    for (const char c : part) {
      // The limit is tested before each digit is added, so a value cannot exceed 10000009 and fits
      // a 32-bit unsigned long. "1234567" is kept, while "12345678" counts as 0.
      if (c < '0' || c > '9' || value > 1000000) {
        value = 0;
        break;
      }
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    numbers.push_back(value);
    if (dot == std::string::npos) {
      break;
    }
    start = dot + 1;
  }
  return numbers;
}

}  // namespace

bool read_elf_needs(std::span<const std::uint8_t> bytes, ElfNeedsC& needs, std::string& error) {
  // Starts from an empty result, so nothing from an earlier read remains. After a failure needs
  // may hold what was collected before the fault.
  needs = ElfNeedsC();
  return ElfNeedsReaderC(bytes, needs, error).run();
}

int compare_version_numbers(const std::string& a, const std::string& b) {
  const std::vector<unsigned long> left = version_numbers(a);
  const std::vector<unsigned long> right = version_numbers(b);
  // The shorter list is padded with zeros: "2.34" is below "2.34.1" because 0 is less than 1, and
  // equal to "2.34.0".
  for (std::size_t i = 0; i < left.size() || i < right.size(); ++i) {
    const unsigned long l = i < left.size() ? left[i] : 0;
    const unsigned long r = i < right.size() ? right[i] : 0;
    if (l != r) {
      return l < r ? -1 : 1;
    }
  }
  return 0;
}

std::string highest_version(const ElfNeedsC& needs, const std::string& prefix) {
  std::string highest;
  for (const ElfNeedsC::VersionC& version : needs.versions) {
    // A digit must follow the prefix, so with "GLIBC_" a name such as "GLIBC_PRIVATE" is passed
    // over.
    if (version.name.size() <= prefix.size() || version.name.compare(0, prefix.size(), prefix) != 0 ||
        version.name[prefix.size()] < '0' || version.name[prefix.size()] > '9') {
      continue;
    }
    // highest holds the full name with its prefix, which is cut off for the comparison. Among
    // equal versions the first one stays.
    if (highest.empty() || compare_version_numbers(version.name.substr(prefix.size()),
                                                   highest.substr(prefix.size())) > 0) {
      highest = version.name;
    }
  }
  return highest;
}

}  // namespace korv
