// What an ELF file needs, read from its bytes: our built modules and a test program name
// the libraries and versions they do; bytes cut anywhere or damaged in the tables the
// reader walks give an answer or a refusal, never a signal; versions compare by number.
#include "platform/elf_dependencies.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using BytesC = std::vector<std::uint8_t>;

BytesC read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ElfNeeds, ReadsTheLibrariesAndVersionsOfABuiltModule) {
  const BytesC image = read_bytes(PROBE_A_MODULE);
  ASSERT_FALSE(image.empty());
  korv::ElfNeedsC needs;
  std::string error;
  ASSERT_TRUE(korv::read_elf_needs(image, needs, error)) << error;
  // The probe module is C-like code: it names glibc alone.
  EXPECT_EQ(needs.libraries, std::vector<std::string>{"libc.so.6"});
  bool glibc = false;
  for (const korv::ElfNeedsC::VersionC& version : needs.versions) {
    glibc = glibc || (version.library == "libc.so.6" && version.name.rfind("GLIBC_2.", 0) == 0);
  }
  EXPECT_TRUE(glibc);
  const std::string highest = korv::highest_version(needs, "GLIBC_");
  ASSERT_FALSE(highest.empty());
  for (const korv::ElfNeedsC::VersionC& version : needs.versions) {
    if (version.name.rfind("GLIBC_2.", 0) == 0) {
      EXPECT_LE(korv::compare_version_numbers(version.name.substr(6), highest.substr(6)), 0)
          << version.name << " above " << highest;
    }
  }
}

// This test program names what it links: libstdc++, glibc and GoogleTest's needs.
TEST(ElfNeeds, ReadsTheLibrariesOfThisProgram) {
  const BytesC image = read_bytes("/proc/self/exe");
  korv::ElfNeedsC needs;
  std::string error;
  ASSERT_TRUE(korv::read_elf_needs(image, needs, error)) << error;
  EXPECT_TRUE(has(needs.libraries, "libstdc++.so.6"));
  EXPECT_TRUE(has(needs.libraries, "libc.so.6"));
  EXPECT_FALSE(korv::highest_version(needs, "GLIBCXX_").empty());
}

// Bytes after the ELF file (a player's bundle) are not read as part of it.
TEST(ElfNeeds, BytesAppendedAfterTheFileChangeNothing) {
  BytesC image = read_bytes(PROBE_A_MODULE);
  korv::ElfNeedsC plain;
  korv::ElfNeedsC appended;
  std::string error;
  ASSERT_TRUE(korv::read_elf_needs(image, plain, error)) << error;
  image.insert(image.end(), 4096, 0xEE);
  ASSERT_TRUE(korv::read_elf_needs(image, appended, error)) << error;
  EXPECT_EQ(plain.libraries, appended.libraries);
  EXPECT_EQ(plain.versions.size(), appended.versions.size());
}

TEST(ElfNeeds, WhatIsNoElfFileOfThisMachineIsRefused) {
  const BytesC image = read_bytes(PROBE_A_MODULE);
  BytesC other_class = image;
  other_class[EI_CLASS] = ELFCLASS32;
  BytesC no_sections = image;
  Elf64_Ehdr header;
  std::memcpy(&header, no_sections.data(), sizeof header);
  header.e_shoff = no_sections.size();  // past the end
  std::memcpy(no_sections.data(), &header, sizeof header);
  const struct {
    const char* what;
    BytesC bytes;
  } cases[] = {
      {"nothing", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"a header cut short", BytesC(image.begin(), image.begin() + 40)},
      {"another word size", other_class},
      {"section headers past the end", no_sections},
  };
  for (const auto& c : cases) {
    korv::ElfNeedsC needs;
    std::string error;
    EXPECT_FALSE(korv::read_elf_needs(c.bytes, needs, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// Cut at every 97th byte, and every byte of the section headers, the dynamic section,
// the version needs and their strings flipped: each gives an answer or a refusal.
TEST(ElfNeeds, CutOrDamagedFilesNeverFault) {
  const BytesC image = read_bytes(PROBE_A_MODULE);
  ASSERT_GT(image.size(), sizeof(Elf64_Ehdr));
  for (std::size_t cut = 0; cut < image.size(); cut += 97) {
    korv::ElfNeedsC needs;
    std::string error;
    korv::read_elf_needs(std::span(image.data(), cut), needs, error);
  }
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges = {
      {header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr)}};
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    std::memcpy(&section, image.data() + header.e_shoff + i * sizeof section, sizeof section);
    if (section.sh_type == SHT_DYNAMIC || section.sh_type == SHT_GNU_verneed) {
      ranges.emplace_back(section.sh_offset, section.sh_size);
    }
  }
  ASSERT_GE(ranges.size(), 3u);
  BytesC damaged = image;
  for (const auto& [offset, size] : ranges) {
    for (std::uint64_t at = offset; at < offset + size && at < damaged.size(); ++at) {
      for (const std::uint8_t mask : {std::uint8_t{0xFF}, std::uint8_t{0x80}}) {
        damaged[at] ^= mask;
        korv::ElfNeedsC needs;
        std::string error;
        korv::read_elf_needs(damaged, needs, error);
        damaged[at] ^= mask;
      }
    }
  }
}

TEST(ElfNeeds, VersionsCompareByTheirNumbers) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"2.34", "2.4", 1},   {"2.35", "2.35", 0},   {"2.3", "2.3.4", -1},
      {"3.4.30", "3.4.9", 1}, {"2.36", "2.35", 1}, {"2", "2.0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korv::compare_version_numbers(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(korv::compare_version_numbers(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(ElfNeeds, HighestVersionKeepsToItsPrefix) {
  korv::ElfNeedsC needs;
  needs.versions = {{"libc.so.6", "GLIBC_2.4"},         {"libc.so.6", "GLIBC_2.34"},
                    {"libc.so.6", "GLIBC_PRIVATE"},     {"libstdc++.so.6", "GLIBCXX_3.4.30"},
                    {"libstdc++.so.6", "CXXABI_1.3.13"}, {"libc.so.6", "GLIBC_2.17"}};
  EXPECT_EQ(korv::highest_version(needs, "GLIBC_"), "GLIBC_2.34");
  EXPECT_EQ(korv::highest_version(needs, "GLIBCXX_"), "GLIBCXX_3.4.30");
  EXPECT_EQ(korv::highest_version(needs, "GCC_"), "");
}

}  // namespace
