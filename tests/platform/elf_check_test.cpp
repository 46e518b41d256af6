// The check a module's bytes pass before the system loader sees them, tried on copies
// of our own built modules: whole they pass; cut anywhere, or with a damaged offset,
// address or index in their dynamic tables, they are refused; any single flipped byte in
// the tables the loader walks while loading and looking up the entry points gives a
// refusal or a module, never a signal.
#include "platform/elf_check.h"

#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_module.h"

namespace {

using BytesC = std::vector<std::uint8_t>;

BytesC read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The modules the player carries, plus the small probe module.
const std::vector<std::string>& module_paths() {
  static const std::vector<std::string> paths = {
      KORV_BIN_DIR "/fmod.so", KORV_BIN_DIR "/wzr.so", KORV_BIN_DIR "/img.so",
      KORV_BIN_DIR "/jp2.so",  KORV_BIN_DIR "/png2.so", PROBE_A_MODULE};
  return paths;
}

struct SectionC {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entry_size = 0;
};

// A section of a module found by its name through the section headers.
SectionC find_section(const BytesC& image, const char* name) {
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  const auto section_at = [&](std::size_t i) {
    Elf64_Shdr section;
    std::memcpy(&section, image.data() + header.e_shoff + i * sizeof section, sizeof section);
    return section;
  };
  const Elf64_Shdr names = section_at(header.e_shstrndx);
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr section = section_at(i);
    if (std::strcmp(reinterpret_cast<const char*>(image.data() + names.sh_offset + section.sh_name),
                    name) == 0) {
      return {section.sh_offset, section.sh_size, section.sh_entsize};
    }
  }
  ADD_FAILURE() << "no section " << name;
  return {};
}

// Loads the bytes and looks up the plug-in interface's entry points, as the player does
// before it calls one.
bool loads(const BytesC& image) {
  std::string error;
  void* module = korv::load_module_from_memory(image, "flipped.so", error);
  if (module == nullptr) {
    return !error.empty();
  }
  for (const char* name : {"_Z15get_api_versionv", "_Z19get_classdesc_countv", "get_dll_name",
                           "_Z13get_classdesci"}) {
    korv::find_module_symbol(module, name);
  }
  return true;
}

TEST(ElfCheck, OurModulesPass) {
  for (const std::string& path : module_paths()) {
    const BytesC image = read_bytes(path);
    ASSERT_FALSE(image.empty()) << path;
    std::string error;
    EXPECT_TRUE(korv::check_shared_object(image, error)) << path << ": " << error;
    EXPECT_EQ(korv::elf_file_extent(image), image.size()) << path;
  }
}

// Every cut loses the section headers at the end at least, and most cuts loaded bytes.
TEST(ElfCheck, EveryCutIsRefused) {
  for (const std::string& path : module_paths()) {
    const BytesC image = read_bytes(path);
    std::vector<std::uint64_t> sizes = {0, 4, 63, 64, 100, image.size() - 1};
    for (const char* name : {".gnu.hash", ".dynsym", ".dynstr", ".text", ".dynamic"}) {
      const SectionC section = find_section(image, name);
      sizes.insert(sizes.end(), {section.offset, section.offset + section.size / 2,
                                 section.offset + section.size});
    }
    for (std::uint64_t size = 0; size < image.size(); size += image.size() / 7 + 1) {
      sizes.push_back(size);
    }
    for (const std::uint64_t size : sizes) {
      const BytesC cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
      std::string error;
      EXPECT_FALSE(korv::check_shared_object(cut, error)) << path << " cut at " << size;
      EXPECT_FALSE(error.empty()) << path << " cut at " << size;
    }
  }
}

// Damage that sends the loader outside the file or the module: a high byte of an
// offset, address, count or index set. Each row damages every entry of a table in turn.
TEST(ElfCheck, OffsetsAndIndexesOutsideTheModuleAreRefused) {
  struct CaseC {
    const char* what;
    const char* section;
    std::size_t field;  // byte inside each entry that is damaged
    bool (*matters)(const std::uint8_t* entry);  // entries to damage; null: every one
  };
  const auto pointer_tag = [](const std::uint8_t* entry) {
    Elf64_Dyn dyn;
    std::memcpy(&dyn, entry, sizeof dyn);
    switch (dyn.d_tag) {
      case DT_STRTAB: case DT_SYMTAB: case DT_STRSZ: case DT_HASH: case DT_GNU_HASH:
      case DT_RELA: case DT_RELASZ: case DT_JMPREL: case DT_PLTRELSZ: case DT_INIT:
      case DT_FINI: case DT_INIT_ARRAY: case DT_INIT_ARRAYSZ: case DT_FINI_ARRAY:
      case DT_VERSYM: case DT_VERNEED: case DT_VERNEEDNUM: case DT_NEEDED: case DT_SONAME:
        return true;
      default:
        return false;
    }
  };
  const auto defined_function = [](const std::uint8_t* entry) {
    Elf64_Sym symbol;
    std::memcpy(&symbol, entry, sizeof symbol);
    return symbol.st_shndx != SHN_UNDEF && ELF64_ST_TYPE(symbol.st_info) == STT_FUNC;
  };
  const CaseC cases[] = {
      // a symbol's name far past the string table
      {"symbol name", ".dynsym", offsetof(Elf64_Sym, st_name) + 3, nullptr},
      // a function's address far outside the module
      {"symbol address", ".dynsym", offsetof(Elf64_Sym, st_value) + 5, defined_function},
      // a table's address, size, count or a name offset far outside the file
      {"dynamic entry", ".dynamic", offsetof(Elf64_Dyn, d_un) + 5, pointer_tag},
      // a relocation writing far outside the module
      {"relocation target", ".rela.dyn", offsetof(Elf64_Rela, r_offset) + 5, nullptr},
      // a relocation naming a symbol that is not there
      {"relocation symbol", ".rela.plt", offsetof(Elf64_Rela, r_info) + 6, nullptr},
      // a symbol version that is not defined
      {"symbol version", ".gnu.version", 1, nullptr},
  };
  // Damaged in place and mended after each check: one copy serves every case.
  BytesC image = read_bytes(KORV_BIN_DIR "/png2.so");
  for (const CaseC& c : cases) {
    const SectionC section = find_section(image, c.section);
    ASSERT_GT(section.entry_size, c.field) << c.what;
    int damaged = 0;
    // Up to about 64 entries of each table, spread over all of it.
    const std::uint64_t count = section.size / section.entry_size;
    const std::uint64_t stride = section.entry_size * (count / 64 + 1);
    for (std::uint64_t at = section.offset; at + section.entry_size <= section.offset + section.size;
         at += c.matters != nullptr && !c.matters(image.data() + at) ? section.entry_size : stride) {
      if (c.matters != nullptr && !c.matters(image.data() + at)) {
        continue;
      }
      image[at + c.field] ^= 0x40;
      std::string error;
      EXPECT_FALSE(korv::check_shared_object(image, error))
          << c.what << " damaged at " << at + c.field;
      image[at + c.field] ^= 0x40;
      ++damaged;
    }
    EXPECT_GT(damaged, 0) << c.what << ": nothing to damage";
  }
}

// Header fields the loader divides or masks by, or counts it trusts.
TEST(ElfCheck, BadHashTableHeadersAreRefused) {
  const BytesC image = read_bytes(KORV_BIN_DIR "/png2.so");
  const SectionC hash = find_section(image, ".gnu.hash");
  struct CaseC {
    const char* what;
    std::size_t field;
    std::uint32_t value;
  };
  const CaseC cases[] = {
      {"no buckets", 0, 0},
      {"buckets past the file", 0, 0x10000000},
      {"hashed symbols start past the table", 4, 0x7fffffff},
      {"no filter words", 8, 0},
      {"a filter size that is no power of two", 8, 3},
  };
  for (const CaseC& c : cases) {
    BytesC copy = image;
    std::memcpy(copy.data() + hash.offset + c.field, &c.value, sizeof c.value);
    std::string error;
    EXPECT_FALSE(korv::check_shared_object(copy, error)) << c.what;
  }
}

// Flipped bytes anywhere in the tables the loader reads to load a module and find its
// exports. Each table's flips are tried one after the other in a child process, which
// must end normally; it names each flip on stderr before trying it, so a signal shows
// which one gave it.
[[noreturn]] void try_flips(const BytesC& image, const char* name, const SectionC& section) {
  const std::uint64_t step = section.size / 24 + 1;
  for (std::uint64_t at = section.offset; at < section.offset + section.size; at += step) {
    for (const std::uint8_t flip : {0x01, 0x80}) {
      std::fprintf(stderr, "%s byte %llu ^ 0x%02x\n", name, static_cast<unsigned long long>(at),
                   flip);
      BytesC copy = image;
      copy[at] ^= flip;
      if (!loads(copy)) {
        std::exit(1);
      }
    }
  }
  std::exit(0);
}

TEST(ElfCheck, FlippedTableBytesNeverGiveASignal) {
  const BytesC image = read_bytes(KORV_BIN_DIR "/png2.so");
  for (const char* name : {".dynstr", ".gnu.hash", ".dynsym", ".gnu.version", ".gnu.version_r"}) {
    const SectionC section = find_section(image, name);
    EXPECT_EXIT(try_flips(image, name, section), testing::ExitedWithCode(0), "") << name;
  }
}

}  // namespace
