/*
 * Walks the headers and dynamic tables of a shared object held in memory and stops at the first
 * offset, index or address that does not fit. ElfCheckC::run chains its steps in an order they
 * depend on: the program headers fill loads_, which file_offset and mapped search; the dynamic
 * section collects the tags that later steps read; the string and symbol steps set the limits that
 * names, versions and relocations are held to. Records are copied out and nothing in the image is
 * run. elf_file_extent is separate: it computes how far the headers say the file reaches.
 */
#include "platform/elf_check.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace korv {
namespace {

#if UINTPTR_MAX == 0xffffffffffffffffULL
constexpr unsigned char kHostClass = ELFCLASS64;
#else
constexpr unsigned char kHostClass = ELFCLASS32;
#endif

#if defined(__x86_64__)
constexpr int kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kHostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kHostMachine = EM_386;
#elif defined(__arm__)
constexpr int kHostMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kHostMachine = EM_RISCV;
#else
constexpr int kHostMachine = -1;  // not checked
#endif

// No module of ours comes near these; a damaged count past them is refused before it
// makes a walk of millions of entries.
constexpr std::uint64_t kMaxSymbols = 1U << 22;
constexpr std::uint64_t kMaxVersionEntries = 1U << 16;

// true when [offset, offset + size) lies inside a range of limit bytes; cannot overflow.
bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
  // The first test keeps limit - offset from wrapping below zero: offset 90 and size 20 against
  // limit 100 compare 20 with 10 and give false.
  return offset <= limit && size <= limit - offset;
}

// The checks for one image; every method returns false with error_ set on the first
// fault found.
class ElfCheckC {
 public:
  ElfCheckC(std::span<const std::uint8_t> image, std::string& error)
      : image_(image), error_(error) {}

  bool run() {
    // && stops at the first step that fails, so a step may rely on what earlier ones proved and
    // stored. With string_table moved behind symbols, for example, strsz_ would still be 0 and no
    // name offset would pass.
    return header() && program_headers() && section_headers() && dynamic_section() &&
           string_table() && symbol_count() && symbols() && versions() && relocations() &&
           initialisers();
  }

 private:
  // Copies the record instead of casting the pointer, because an offset taken from the file may
  // not be aligned for T. There is no bounds check here: the caller must already have shown that
  // the whole T lies within the image.
  template <typename T>
  T load(std::uint64_t offset) const {
    T value;
    std::memcpy(&value, image_.data() + offset, sizeof value);
    return value;
  }

  bool fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  // File offset of size bytes at address, when a loaded segment's file bytes hold them.
  std::optional<std::uint64_t> file_offset(std::uint64_t address, std::uint64_t size) const {
    // A segment with p_vaddr 0x2000, p_offset 0x1000 and p_filesz 0x500 turns address 0x2100 into
    // file offset 0x1100; from there 0x400 bytes fit and 0x401 do not. The result stays within the
    // image because program_headers has bounded each segment's file range.
    for (const ElfW(Phdr)& load : loads_) {
      if (address >= load.p_vaddr && inside(address - load.p_vaddr, size, load.p_filesz)) {
        return load.p_offset + (address - load.p_vaddr);
      }
    }
    return std::nullopt;
  }

  // True when size bytes at address are mapped by a loaded segment (file bytes or the
  // zero-filled rest), in an executable one when executable is set.
  bool mapped(std::uint64_t address, std::uint64_t size, bool executable = false) const {
    // With p_vaddr 0x2000, 0x500 file bytes and 0x800 bytes of memory, address 0x2600 passes here
    // although file_offset finds nothing for it. The range must fit one segment; running on into a
    // neighbouring one is refused.
    for (const ElfW(Phdr)& load : loads_) {
      if (address >= load.p_vaddr && inside(address - load.p_vaddr, size, load.p_memsz) &&
          (!executable || (load.p_flags & PF_X) != 0)) {
        return true;
      }
    }
    return false;
  }

  // The table of count entries of entry bytes each at address, inside loaded file bytes.
  bool table(const char* what, std::uint64_t address, std::uint64_t count, std::uint64_t entry,
             std::uint64_t& offset) {
    // Dividing first keeps count * entry below from overflowing: an image of 100 bytes holds at
    // most 4 entries of 24 bytes, so a count of 5 stops here. entry must not be 0.
    if (count > image_.size() / entry) {
      return fail(std::string("the ") + what + " is larger than the file");
    }
    const std::optional<std::uint64_t> found = file_offset(address, count * entry);
    if (!found) {
      return fail(std::string("the ") + what + " lies outside the file's loaded bytes");
    }
    offset = *found;
    return true;
  }

  bool header() {
    if (image_.size() < EI_NIDENT || std::memcmp(image_.data(), ELFMAG, SELFMAG) != 0) {
      return fail("not a shared object (no ELF header)");
    }
    // Word size and byte order are settled from single bytes before header_ is loaded, since
    // ElfW(Ehdr) has the host's layout and its wider fields are read in the host's byte order.
    if (image_[EI_CLASS] != kHostClass) {
      return fail("a shared object for another word size");
    }
    if (image_[EI_DATA] != ELFDATA2LSB || image_[EI_VERSION] != EV_CURRENT) {
      return fail("not a little-endian ELF file of the current version");
    }
    if (image_.size() < sizeof(ElfW(Ehdr))) {
      return fail("the ELF header is cut short");
    }
    header_ = load<ElfW(Ehdr)>(0);
    if (header_.e_type != ET_DYN) {
      return fail("an ELF file that is not a shared object");
    }
    if (kHostMachine >= 0 && header_.e_machine != kHostMachine) {
      return fail("a shared object for another machine (" + std::to_string(header_.e_machine) +
                  ")");
    }
    return true;
  }

  bool program_headers() {
    // The loop below steps by sizeof(ElfW(Phdr)), so the file's own entry size has to match.
    // e_phnum has 16 bits and is widened before the multiplication, which therefore cannot
    // overflow.
    if (header_.e_phentsize != sizeof(ElfW(Phdr)) || header_.e_phnum == 0 ||
        !inside(header_.e_phoff, std::uint64_t{header_.e_phnum} * sizeof(ElfW(Phdr)),
                image_.size())) {
      return fail("the program header table lies outside the image");
    }
    for (std::size_t i = 0; i < header_.e_phnum; ++i) {
      const auto segment = load<ElfW(Phdr)>(header_.e_phoff + i * sizeof(ElfW(Phdr)));
      if (!inside(segment.p_offset, segment.p_filesz, image_.size())) {
        return fail("segment " + std::to_string(i) + " lies outside the image (cut short?)");
      }
      // Memory past p_filesz is zero-filled, so p_memsz may be the larger of the two but not the
      // smaller. The second test keeps p_vaddr + p_memsz from wrapping around.
      if (segment.p_type == PT_LOAD || segment.p_type == PT_TLS) {
        if (segment.p_filesz > segment.p_memsz ||
            segment.p_vaddr > UINT64_MAX - segment.p_memsz) {
          return fail("segment " + std::to_string(i) + " has more file bytes than memory");
        }
      }
      if (segment.p_type == PT_LOAD) {
        loads_.push_back(segment);
      } else if (segment.p_type == PT_DYNAMIC) {
        dynamic_ = segment;
      }
    }
    if (loads_.empty()) {
      return fail("no loadable segment");
    }
    if (!dynamic_) {
      return fail("no dynamic section");
    }
    return true;
  }

  bool section_headers() {
    // Loading goes by the program headers, so a file stripped of its section headers is still
    // acceptable.
    if (header_.e_shoff == 0) {
      return true;
    }
    if (header_.e_shentsize != sizeof(ElfW(Shdr)) ||
        !inside(header_.e_shoff, std::uint64_t{header_.e_shnum} * sizeof(ElfW(Shdr)),
                image_.size())) {
      return fail("the section header table lies outside the image (cut short?)");
    }
    if (header_.e_shnum != 0 && header_.e_shstrndx >= header_.e_shnum &&
        header_.e_shstrndx != SHN_XINDEX) {
      return fail("the section name table is not among the sections");
    }
    for (std::size_t i = 0; i < header_.e_shnum; ++i) {
      const auto section = load<ElfW(Shdr)>(header_.e_shoff + i * sizeof(ElfW(Shdr)));
      // SHT_NOBITS sections such as .bss take up no file bytes, so their offset and size need not
      // fit the file; SHT_NULL entries are unused.
      if (section.sh_type != SHT_NOBITS && section.sh_type != SHT_NULL &&
          !inside(section.sh_offset, section.sh_size, image_.size())) {
        return fail("section " + std::to_string(i) + " lies outside the image (cut short?)");
      }
    }
    return true;
  }

  // Reads the dynamic section's entries up to DT_NULL, which must be inside it.
  bool dynamic_section() {
    const std::optional<std::uint64_t> offset = file_offset(dynamic_->p_vaddr, dynamic_->p_filesz);
    // The checks read this table from the file, while the loader reads it from memory at p_vaddr.
    // Requiring both to be the same bytes makes what is checked here the same as what is used
    // later.
    if (!offset || *offset != dynamic_->p_offset) {
      return fail("the dynamic section is not where a loaded segment puts it");
    }
    const std::uint64_t count = dynamic_->p_filesz / sizeof(ElfW(Dyn));
    bool ended = false;
    for (std::uint64_t i = 0; i < count && !ended; ++i) {
      const auto entry = load<ElfW(Dyn)>(*offset + i * sizeof(ElfW(Dyn)));
      switch (entry.d_tag) {
        case DT_NULL: ended = true; break;
        case DT_NEEDED:
          // d_val is an offset into the string table, whose size may come later in this section,
          // so string_table tests the collected names afterwards.
          needed_.push_back(entry.d_un.d_val);
          needed_libraries_.push_back(entry.d_un.d_val);
          break;
        case DT_SONAME:
        case DT_RPATH:
        case DT_RUNPATH: needed_.push_back(entry.d_un.d_val); break;
        default:
          // d_tag is signed, so both ends are tested before it indexes tags_. The GNU tags below
          // have values far too large for that array and get fields of their own. A repeated tag
          // replaces the earlier value.
          if (entry.d_tag >= 0 && entry.d_tag < kTracked) {
            tags_[entry.d_tag] = entry.d_un.d_val;
          } else if (entry.d_tag == DT_GNU_HASH) {
            gnu_hash_ = entry.d_un.d_val;
          } else if (entry.d_tag == DT_VERSYM) {
            versym_ = entry.d_un.d_val;
          } else if (entry.d_tag == DT_VERNEED) {
            verneed_ = entry.d_un.d_val;
          } else if (entry.d_tag == DT_VERNEEDNUM) {
            verneed_count_ = entry.d_un.d_val;
          } else if (entry.d_tag == DT_VERDEF) {
            verdef_ = entry.d_un.d_val;
          } else if (entry.d_tag == DT_VERDEFNUM) {
            verdef_count_ = entry.d_un.d_val;
          }
          break;
      }
    }
    if (!ended) {
      return fail("the dynamic section has no end marker");
    }
    return true;
  }

  std::optional<std::uint64_t> tag(int which) const { return tags_[which]; }

  bool string_table() {
    // A size of 0 is refused along with missing tags, because the last byte is read at strtab_ +
    // strsz_ - 1 below.
    if (!tag(DT_STRTAB) || !tag(DT_STRSZ) || *tag(DT_STRSZ) == 0) {
      return fail("no dynamic string table");
    }
    strsz_ = *tag(DT_STRSZ);
    if (!table("dynamic string table", *tag(DT_STRTAB), strsz_, 1, strtab_)) {
      return false;
    }
    // With its last byte a zero, every name that starts inside the table ends in it.
    if (image_[strtab_ + strsz_ - 1] != 0) {
      return fail("the dynamic string table does not end with a zero byte");
    }
    for (const std::uint64_t name : needed_) {
      if (name >= strsz_) {
        return fail("a library name lies outside the dynamic string table");
      }
    }
    return true;
  }

  // The number of symbols, from the hash tables the loader walks; both are checked.
  bool symbol_count() {
    if (!tag(DT_SYMTAB)) {
      return fail("no dynamic symbol table");
    }
    if (tag(DT_SYMENT) && *tag(DT_SYMENT) != sizeof(ElfW(Sym))) {
      return fail("dynamic symbols of an unknown size");
    }
    // None of the tags read here gives a symbol count, so at least one hash table is needed to
    // derive it. With both present symbol_count_ becomes the larger count, and the symbol table
    // must hold that many entries.
    if (!tag(DT_HASH) && !gnu_hash_) {
      return fail("no symbol hash table");
    }
    if (tag(DT_HASH) && !sysv_hash()) {
      return false;
    }
    if (gnu_hash_ && !gnu_hash()) {
      return false;
    }
    if (symbol_count_ > kMaxSymbols) {
      return fail("more dynamic symbols than any module has");
    }
    return table("dynamic symbol table", *tag(DT_SYMTAB), symbol_count_, sizeof(ElfW(Sym)),
                 symtab_);
  }

  bool sysv_hash() {
    std::uint64_t offset = 0;
    // This first call covers just the two counts; the second covers the whole table of 32-bit
    // words. With 3 buckets and 10 chain entries that is 2 + 3 + 10 = 15 words, or 60 bytes.
    if (!table("symbol hash table", *tag(DT_HASH), 2, 4, offset)) {
      return false;
    }
    const std::uint64_t buckets = load<std::uint32_t>(offset);
    const std::uint64_t chains = load<std::uint32_t>(offset + 4);
    if (!table("symbol hash table", *tag(DT_HASH), 2 + buckets + chains, 4, offset)) {
      return false;
    }
    // Buckets and chain entries both hold symbol indexes, so one loop over the words after the
    // 8-byte header serves for both. There is one chain entry per symbol, which makes chains both
    // the limit for an index and the symbol count.
    for (std::uint64_t i = 0; i < buckets + chains; ++i) {
      if (load<std::uint32_t>(offset + 8 + 4 * i) >= chains) {
        return fail("the symbol hash table points past its symbols");
      }
    }
    symbol_count_ = std::max(symbol_count_, chains);
    return true;
  }

  bool gnu_hash() {
    std::uint64_t offset = 0;
    if (!table("GNU symbol hash table", *gnu_hash_, 4, 4, offset)) {
      return false;
    }
    const std::uint64_t buckets = load<std::uint32_t>(offset);
    const std::uint64_t first = load<std::uint32_t>(offset + 4);
    const std::uint64_t bloom = load<std::uint32_t>(offset + 8);
    // The loader divides by the bucket count and masks with bloom - 1.
    if (buckets == 0 || bloom == 0 || (bloom & (bloom - 1)) != 0) {
      return fail("the GNU symbol hash table has no buckets or a bad filter size");
    }
    // Four 32-bit words come first, then the filter in words of the host's address size. On a
    // 64-bit host 2 filter words give head = 16 + 2 * 8 = 32; with 3 buckets that is 32 / 4 + 3 =
    // 11 words, and the chains begin at byte 44.
    const std::uint64_t head = 16 + bloom * sizeof(ElfW(Addr));
    if (!table("GNU symbol hash table", *gnu_hash_, head / 4 + buckets, 4, offset)) {
      return false;
    }
    const std::uint64_t bucket_offset = offset + head;
    std::uint64_t last = 0;
    for (std::uint64_t i = 0; i < buckets; ++i) {
      // 0 marks an empty bucket. A start below first would make index - first wrap in the walk
      // below.
      const std::uint64_t start = load<std::uint32_t>(bucket_offset + 4 * i);
      if (start != 0 && start < first) {
        return fail("a GNU hash bucket points before the hashed symbols");
      }
      last = std::max(last, start);
    }
    std::uint64_t count = first;
    if (last != 0) {
      // The chain of the last bucket ends at the last symbol: its entry has bit 0 set.
      const std::uint64_t chain_address = *gnu_hash_ + head + 4 * buckets;
      // The chains have one word per hashed symbol, beginning with symbol first. If first is 5 and
      // last is 9, the walk begins at word 4, and with bit 0 set there the count is 10. The
      // chain's length is not known beforehand, so each word goes through table before it is read.
      for (std::uint64_t index = last;; ++index) {
        if (index - first > kMaxSymbols) {
          return fail("a GNU hash chain never ends");
        }
        std::uint64_t entry = 0;
        if (!table("GNU hash chain", chain_address + 4 * (index - first), 1, 4, entry)) {
          return false;
        }
        if ((load<std::uint32_t>(entry) & 1U) != 0) {
          count = index + 1;
          break;
        }
      }
    }
    // Every chain runs inside this range: the loader may start at any bucket.
    std::uint64_t chains = 0;
    if (count > first && !table("GNU hash chain", *gnu_hash_ + head + 4 * buckets,
                                count - first, 4, chains)) {
      return false;
    }
    symbol_count_ = std::max(symbol_count_, count);
    return true;
  }

  bool symbols() {
    for (std::uint64_t i = 0; i < symbol_count_; ++i) {
      const auto symbol = load<ElfW(Sym)>(symtab_ + i * sizeof(ElfW(Sym)));
      if (symbol.st_name >= strsz_) {
        return fail("symbol " + std::to_string(i) + "'s name lies outside the string table");
      }
      const unsigned type = ELF64_ST_TYPE(symbol.st_info);
      // An import is looked for in other libraries only when it is visible to them.
      if (i != 0 && symbol.st_shndx == SHN_UNDEF &&
          ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT) {
        return fail("symbol " + std::to_string(i) + " is an import that cannot be found");
      }
      // These have no address in a segment to test: an import has none yet, SHN_ABS marks a plain
      // number, and a thread-local symbol's value is an offset into its thread block.
      if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx == SHN_ABS || type == STT_TLS) {
        continue;
      }
      // A lookup hands the address out as it stands; calls to it must land in the module.
      if (type == STT_GNU_IFUNC) {
        return fail("symbol " + std::to_string(i) + " is an indirect function");
      }
      // A symbol of size 0 is tested as one byte, since an empty range would also pass just behind
      // a segment's end. Functions need an executable segment; objects may also lie in zero-filled
      // memory.
      if ((type == STT_FUNC || type == STT_OBJECT) &&
          !mapped(symbol.st_value, std::max<std::uint64_t>(symbol.st_size, 1),
                  type == STT_FUNC)) {
        return fail("symbol " + std::to_string(i) + " lies outside the module's segments");
      }
    }
    return true;
  }

  bool versions() {
    // Indexes 0 and 1 are reserved for local and unversioned global symbols, so they are valid
    // without any version list. Both walks raise highest to the largest index they meet, so they
    // must run before the per-symbol table is tested against it.
    std::uint64_t highest = 1;
    if (verneed_ && !version_needs(highest)) {
      return false;
    }
    if (verdef_ && !version_definitions(highest)) {
      return false;
    }
    if (versym_) {
      std::uint64_t offset = 0;
      if (!table("symbol version table", *versym_, symbol_count_, 2, offset)) {
        return false;
      }
      // The loader indexes its version list with these without a check.
      for (std::uint64_t i = 0; i < symbol_count_; ++i) {
        // The low 15 bits are the version index and the top bit is the hidden flag: 0x8003 means
        // version 3 and is refused when highest is 2.
        if ((load<std::uint16_t>(offset + 2 * i) & 0x7fffU) > highest) {
          return fail("symbol " + std::to_string(i) + " names a version that is not there");
        }
      }
    }
    return true;
  }

  // Compares the texts, since the same name may be stored at two offsets. The table's final zero
  // byte keeps strcmp inside it, provided name is below strsz_, which the caller must test first.
  bool is_needed_library(std::uint64_t name) const {
    const char* text = reinterpret_cast<const char*>(image_.data() + strtab_);
    for (const std::uint64_t needed : needed_libraries_) {
      if (std::strcmp(text + needed, text + name) == 0) {
        return true;
      }
    }
    return false;
  }

  // Walks a list of libraries, each with its own list of versions. Links are byte distances from
  // the record that holds them: vn_aux leads to the first version, vna_next to the following one
  // and vn_next to the next library. Each address goes through table before its record is read, so
  // a link out of the loaded bytes ends in an error.
  bool version_needs(std::uint64_t& highest) {
    if (!verneed_count_ || *verneed_count_ > kMaxVersionEntries) {
      return fail("the needed versions have no count");
    }
    // The loader follows the lists' next links to a zero one, whatever the counts say.
    std::uint64_t address = *verneed_;
    for (std::uint64_t i = 0;; ++i) {
      if (i > kMaxVersionEntries) {
        return fail("the needed version list never ends");
      }
      std::uint64_t offset = 0;
      if (!table("needed version list", address, 1, sizeof(ElfW(Verneed)), offset)) {
        return false;
      }
      const auto need = load<ElfW(Verneed)>(offset);
      // The loader insists on finding the library among the ones the module needs.
      if (need.vn_file >= strsz_ || !is_needed_library(need.vn_file)) {
        return fail("a needed version names a library the module does not need");
      }
      std::uint64_t aux_address = address + need.vn_aux;
      for (std::uint64_t j = 0;; ++j) {
        if (j > kMaxVersionEntries) {
          return fail("the needed version list never ends");
        }
        if (!table("needed version list", aux_address, 1, sizeof(ElfW(Vernaux)), offset)) {
          return false;
        }
        const auto aux = load<ElfW(Vernaux)>(offset);
        if (aux.vna_name >= strsz_) {
          return fail("a needed version's name lies outside the string table");
        }
        highest = std::max<std::uint64_t>(highest, aux.vna_other & 0x7fffU);
        if (aux.vna_next == 0) {
          break;
        }
        aux_address += aux.vna_next;
      }
      if (need.vn_next == 0) {
        break;
      }
      address += need.vn_next;
    }
    return true;
  }

  // The same two-level walk as version_needs. vd_ndx is the index of the version being defined;
  // the inner list holds just names and has no part in highest.
  bool version_definitions(std::uint64_t& highest) {
    if (!verdef_count_ || *verdef_count_ > kMaxVersionEntries) {
      return fail("the defined versions have no count");
    }
    std::uint64_t address = *verdef_;
    for (std::uint64_t i = 0;; ++i) {
      if (i > kMaxVersionEntries) {
        return fail("the defined version list never ends");
      }
      std::uint64_t offset = 0;
      if (!table("defined version list", address, 1, sizeof(ElfW(Verdef)), offset)) {
        return false;
      }
      const auto definition = load<ElfW(Verdef)>(offset);
      highest = std::max<std::uint64_t>(highest, definition.vd_ndx & 0x7fffU);
      std::uint64_t aux_address = address + definition.vd_aux;
      for (std::uint64_t j = 0;; ++j) {
        if (j > kMaxVersionEntries) {
          return fail("the defined version list never ends");
        }
        if (!table("defined version list", aux_address, 1, sizeof(ElfW(Verdaux)), offset)) {
          return false;
        }
        const auto aux = load<ElfW(Verdaux)>(offset);
        if (aux.vda_name >= strsz_) {
          return fail("a defined version's name lies outside the string table");
        }
        if (aux.vda_next == 0) {
          break;
        }
        aux_address += aux.vda_next;
      }
      if (definition.vd_next == 0) {
        break;
      }
      address += definition.vd_next;
    }
    return true;
  }

  // Every relocation writes inside the module and names a symbol that is there.
  bool relocations() {
    if (tag(DT_RELA)) {
      if (tag(DT_RELAENT) && *tag(DT_RELAENT) != sizeof(ElfW(Rela))) {
        return fail("relocations of an unknown size");
      }
      if (!relocation_table(*tag(DT_RELA), tag(DT_RELASZ).value_or(0), true)) {
        return false;
      }
    }
    if (tag(DT_REL)) {
      if (tag(DT_RELENT) && *tag(DT_RELENT) != sizeof(ElfW(Rel))) {
        return fail("relocations of an unknown size");
      }
      if (!relocation_table(*tag(DT_REL), tag(DT_RELSZ).value_or(0), false)) {
        return false;
      }
    }
    if (tag(DT_JMPREL)) {
      // DT_PLTREL holds a tag number, DT_RELA or DT_REL, that tells which entry form this table
      // has; without it DT_RELA is assumed.
      const bool with_addend = tag(DT_PLTREL).value_or(DT_RELA) == DT_RELA;
      if (!relocation_table(*tag(DT_JMPREL), tag(DT_PLTRELSZ).value_or(0), with_addend)) {
        return false;
      }
    }
    return true;
  }

  bool relocation_table(std::uint64_t address, std::uint64_t bytes, bool with_addend) {
    const std::uint64_t entry = with_addend ? sizeof(ElfW(Rela)) : sizeof(ElfW(Rel));
    if (bytes % entry != 0) {
      return fail("a relocation table of a size that is no whole number of entries");
    }
    std::uint64_t offset = 0;
    if (!table("relocation table", address, bytes / entry, entry, offset)) {
      return false;
    }
    for (std::uint64_t i = 0; i < bytes / entry; ++i) {
      // ElfW(Rela) begins with the same two fields as ElfW(Rel), so the shorter record reads
      // either form, while the step is the real entry size.
      const auto relocation = load<ElfW(Rel)>(offset + i * entry);
      // The target is tested as one address-sized write and may lie in zero-filled memory. Symbol
      // index 0 stands for no symbol, so it is allowed even when symbol_count_ is 0.
      if (!mapped(relocation.r_offset, sizeof(ElfW(Addr))) ||
          ELF64_R_SYM(relocation.r_info) >= std::max<std::uint64_t>(symbol_count_, 1)) {
        return fail("relocation " + std::to_string(i) + " reaches outside the module");
      }
    }
    return true;
  }

  // The functions the loader runs while it loads the module lie inside it.
  bool initialisers() {
    for (const int which : {DT_INIT, DT_FINI}) {
      if (tag(which) && !mapped(*tag(which), 1, true)) {
        return fail("an initialiser lies outside the module's code");
      }
    }
    const int arrays[][2] = {{DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, {DT_FINI_ARRAY, DT_FINI_ARRAYSZ}};
    for (const auto& array : arrays) {
      // Each pair is an address tag and the tag of its size in bytes. The arrays are data, so no
      // executable segment is asked for.
      if (tag(array[0]) && !mapped(*tag(array[0]), tag(array[1]).value_or(0))) {
        return fail("the initialiser list lies outside the module");
      }
    }
    return true;
  }

  // Makes tags_ reach through DT_RUNPATH. The tags the steps ask for lie below that; raise this
  // before reading a higher one through tag().
  static constexpr int kTracked = DT_RUNPATH + 1;

  std::span<const std::uint8_t> image_;
  std::string& error_;
  ElfW(Ehdr) header_{};
  std::vector<ElfW(Phdr)> loads_;
  std::optional<ElfW(Phdr)> dynamic_;
  std::optional<std::uint64_t> tags_[kTracked];
  std::optional<std::uint64_t> gnu_hash_, versym_, verneed_, verneed_count_, verdef_,
      verdef_count_;
  std::vector<std::uint64_t> needed_;  // every name offset of the dynamic section
  // The DT_NEEDED part of needed_, kept apart because a needed version must not match the module's
  // own name or a search path.
  std::vector<std::uint64_t> needed_libraries_;
  std::uint64_t strtab_ = 0;
  std::uint64_t strsz_ = 0;
  std::uint64_t symtab_ = 0;
  std::uint64_t symbol_count_ = 0;
};

}  // namespace

bool check_shared_object(std::span<const std::uint8_t> image, std::string& error) {
  error.clear();
  return ElfCheckC(image, error).run();
}

std::uint64_t elf_file_extent(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < sizeof(ElfW(Ehdr)) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
      bytes[EI_CLASS] != kHostClass) {
    return 0;
  }
  ElfW(Ehdr) header;
  std::memcpy(&header, bytes.data(), sizeof header);
  // end only grows from here and is not capped by bytes.size(), so for a file cut short the result
  // can be larger than what is there.
  std::uint64_t end = sizeof header;
  const auto reach = [&end](std::uint64_t offset, std::uint64_t size) {
    // A range whose end would overflow is left out, as the wrapped sum would be a meaningless
    // small number.
    if (offset <= UINT64_MAX - size) {
      end = std::max(end, offset + size);
    }
  };
  reach(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize);
  const std::uint64_t table = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  reach(header.e_phoff, table);
  // The table's own extent is already counted; its entries are read only when they have the host's
  // size and all lie within bytes.
  if (header.e_phentsize == sizeof(ElfW(Phdr)) && inside(header.e_phoff, table, bytes.size())) {
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
      ElfW(Phdr) segment;
      std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
      reach(segment.p_offset, segment.p_filesz);
    }
  }
  return end;
}

}  // namespace korv
