// The resource bundle's bytes: what the writer puts down the reader gets back, names
// match ignoring case, and a damaged or cut-short bundle is refused with a reason and
// never read outside the file.
#include "bundle/resource_bundle.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bundle/bundle_format.h"
#include "bundle/bundle_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters as they are, with no closing NUL, so a seven-letter text gives exactly
// seven bytes.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each byte is the seed plus 31 times its position, cut to eight bits: seed 1 gives 1, 32, 63 and
// so on. 31 is odd, so the values repeat only after 256 bytes, and an entry read from a slightly
// wrong offset does not compare equal.
Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed + i * 31);
  }
  return bytes;
}

// What goes into the writer, holding its own bytes, unlike BundleEntryC, whose bytes are a view
// into the file that was read.
struct StoredEntryC {
  std::string type;
  std::string name;
  Bytes bytes;
};

// One list serves both for packing and for comparing afterwards. Other tests lean on its shape:
// the DLL fmod.so must stay first for the kFirst offsets to hold, and the count must stay five,
// because the damage table writes 4 and 6 as the wrong counts. The last entry has no bytes, which
// keeps the zero-length case in each round trip.
const std::vector<StoredEntryC>& sample_entries() {
  static const std::vector<StoredEntryC> entries = {
      {"DLL", "fmod.so", pattern(3000, 1)},
      {"DLL", "wzr.so", pattern(1234, 2)},
      {"DMO", "demo", bytes_of("VARNO|KORVALIN and the rest")},
      {"MP3", "music", pattern(777, 3)},
      {"DLL", "empty.so", {}},
  };
  return entries;
}

// A stand-in player followed by the sample bundle.
Bytes packed_file(std::size_t player_size = 5000) {
  Bytes file = pattern(player_size, 9);
  BundleWriterC writer;
  for (const StoredEntryC& entry : sample_entries()) {
    std::string error;
    EXPECT_TRUE(writer.add(entry.type, entry.name, entry.bytes, error)) << error;
  }
  // The writer has to know where the bundle will stand, because the offsets it stores count from
  // the start of the whole file, not from the start of the bundle. Passing any size other than the
  // player's would shift them all.
  const Bytes bundle = writer.write(file.size());
  file.insert(file.end(), bundle.begin(), bundle.end());
  return file;
}

// An empty part passes wherever it points, since it has no byte that could lie outside. For the
// rest both ends are checked, and the end may equal the end of the file.
bool inside(std::span<const std::uint8_t> part, const Bytes& file) {
  return part.empty() ||
         (part.data() >= file.data() && part.data() + part.size() <= file.data() + file.size());
}

TEST(ResourceBundle, RoundTripKeepsOrderNamesAndBytes) {
  const Bytes file = packed_file();
  ResourceBundleC bundle;
  ASSERT_EQ(bundle.read(file), BundleReadResult::ok) << bundle.error();
  // The default player is 5000 bytes long, so the bundle begins at offset 5000, directly behind
  // it.
  EXPECT_EQ(bundle.start(), 5000u);
  ASSERT_EQ(bundle.entries().size(), sample_entries().size());
  for (std::size_t i = 0; i < sample_entries().size(); ++i) {
    const StoredEntryC& stored = sample_entries()[i];
    const BundleEntryC& entry = bundle.entries()[i];
    EXPECT_EQ(entry.type, stored.type);
    EXPECT_EQ(entry.name, stored.name);
    // The view is copied into a vector because a span has no comparison of its own.
    EXPECT_EQ(Bytes(entry.bytes.begin(), entry.bytes.end()), stored.bytes) << stored.name;
    EXPECT_TRUE(inside(entry.bytes, file)) << "entries are views into the file";
  }
}

TEST(ResourceBundle, FileWithoutBundleIsMissingNotDamaged) {
  // Three ways to have no bundle: no bytes at all, seven bytes, which are too few for a trailer
  // whose index offset alone ends at byte 16, and a long file that simply ends in something else.
  const std::vector<Bytes> files = {{}, bytes_of("KORVBND"), pattern(100000, 4)};
  for (const Bytes& file : files) {
    ResourceBundleC bundle;
    EXPECT_EQ(bundle.read(file), BundleReadResult::missing) << file.size();
    EXPECT_TRUE(bundle.entries().empty());
    // With no bundle, start() is the end of the file, so code that keeps the bytes before start()
    // keeps the whole player.
    EXPECT_EQ(bundle.start(), file.size());
  }
}

TEST(ResourceBundle, EmptyBundle) {
  // Nothing was added and the player size is 0, so the file is a bundle and nothing else. That
  // still reads as ok: a bundle without entries differs from a missing one, and a lookup in it
  // gives null.
  const Bytes file = BundleWriterC().write(0);
  ResourceBundleC bundle;
  ASSERT_EQ(bundle.read(file), BundleReadResult::ok) << bundle.error();
  EXPECT_TRUE(bundle.entries().empty());
  EXPECT_EQ(bundle.find("DLL", "wzr.so"), nullptr);
}

TEST(ResourceBundle, NamesAndTypesMatchIgnoringCase) {
  const Bytes file = packed_file();
  ResourceBundleC bundle;
  ASSERT_EQ(bundle.read(file), BundleReadResult::ok);
  struct LookupC {
    const char* type;
    const char* name;
    const char* found;  // the stored name, null when nothing may match
  };
  // In the last row 0xcf is the letter O (0x4f) with its top bit set. A fold that dropped or
  // ignored that bit would take it for the o of wzr.so, so this row must find nothing.
  const LookupC lookups[] = {
      {"DLL", "wzr.so", "wzr.so"},
      {"DLL", "WZR.SO", "wzr.so"},
      {"dll", "Fmod.So", "fmod.so"},
      {"Mp3", "MUSIC", "music"},
      {"DMO", "Demo", "demo"},
      {"DLL", "empty.so", "empty.so"},
      {"MP3", "demo", nullptr},      // right name, wrong type
      {"DLL", "wzr", nullptr},       // a prefix is no match
      {"DLL", "wzr.so ", nullptr},   // nor a longer name
      {"DLL", "wzr.s\xcf", nullptr}, // only ASCII letters fold
  };
  for (const LookupC& lookup : lookups) {
    const BundleEntryC* entry = bundle.find(lookup.type, lookup.name);
    if (lookup.found == nullptr) {
      EXPECT_EQ(entry, nullptr) << lookup.type << " " << lookup.name;
    } else {
      // This has to be an ASSERT, because the next line follows the pointer.
      ASSERT_NE(entry, nullptr) << lookup.type << " " << lookup.name;
      EXPECT_EQ(entry->name, lookup.found);
    }
  }
  // An entry without bytes is still found: the pointer is not null and only its bytes are empty.
  // Callers can thus tell an empty resource from an absent one. The table above has already
  // asserted that this lookup succeeds.
  EXPECT_TRUE(bundle.find("DLL", "empty.so")->bytes.empty());
}

TEST(BundleWriter, RefusesNamesTheReaderCouldNotTellApartOrStore) {
  BundleWriterC writer;
  std::string error;
  ASSERT_TRUE(writer.add("DLL", "wzr.so", {1}, error));
  // The pair of type and name is the key, compared without case, so this is a second copy of the
  // entry above. Were it taken, find could return only one of the two.
  EXPECT_FALSE(writer.add("dll", "WZR.so", {2}, error));
  EXPECT_NE(error.find("already"), std::string::npos) << error;
  EXPECT_FALSE(writer.add("", "x", {}, error));
  EXPECT_FALSE(writer.add("DLL", "", {}, error));
  // Lengths from 1 to 255 are accepted for a name: 256 is the first one refused and 255, on the
  // next line, the last one taken. That add also shows that the refusals before it leave the
  // writer usable.
  EXPECT_FALSE(writer.add("DLL", std::string(256, 'n'), {}, error));
  EXPECT_TRUE(writer.add("DLL", std::string(255, 'n'), {}, error)) << error;
  EXPECT_TRUE(writer.add("MP3", "wzr.so", {3}, error)) << "same name, other type";
}

// Offsets of the fields in the sample file, for the damage table.
struct LayoutC {
  std::size_t trailer;  // start of the trailer
  std::size_t index;    // start of the index (its entry count)
  // Four bytes past the index, behind the entry count.
  std::size_t first_entry;
};

// Reads eight bytes with the lowest first, by starting at the highest and shifting left. The loop
// tests i before lowering it, so the unsigned counter runs 7 to 0 and stops without wrapping.
// Bytes 88 13 followed by six zeros give 0x1388, which is 5000. The caller must make sure that at
// + 8 lies within the file.
std::uint64_t load_u64(const Bytes& file, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 8; i-- > 0;) {
    value = (value << 8) | file[at + i];
  }
  return value;
}

// Appends the low count bytes of the value, lowest first, and so makes the file longer; store
// below overwrites bytes that are already there. A value of 3 with count 2 adds 03 00.
void store_le_bytes(Bytes& file, std::uint64_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// Only the low count bytes are written, so 256 with count 2 becomes 00 01. The range has to exist
// already, as the file is never grown here.
void store(Bytes& file, std::size_t at, std::uint64_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Finds the trailer from the end of the file and the index from the offset stored eight bytes into
// the trailer, behind the bundle's start. Nothing is checked, so it is meant for a file that is
// whole or that the reader has accepted.
LayoutC layout_of(const Bytes& file) {
  LayoutC layout;
  layout.trailer = file.size() - kBundleTrailerSize;
  layout.index = static_cast<std::size_t>(load_u64(file, layout.trailer + 8));
  layout.first_entry = layout.index + 4;
  return layout;
}

// The first index entry is DLL fmod.so: type at +0, name at +5, offset at +14, size at +22.
constexpr std::size_t kFirstNameLength = 5;
// The type takes 2 length bytes and 3 letters, so the name begins at 5; the name takes 2 and 7
// more, which makes 14. Another first entry in the sample list would move this.
constexpr std::size_t kFirstOffset = 14;
// The offset before it is eight bytes wide: 14 + 8 = 22.
constexpr std::size_t kFirstSize = 22;

struct DamageC {
  const char* what;
  // A plain function pointer, which the table's lambdas turn into because they capture nothing.
  // What they need comes in as arguments: the copy to spoil and the layout measured on the good
  // file.
  void (*apply)(Bytes& file, const LayoutC& layout);
};

// Used to provoke overflow. For an entry at offset o, o + (kMax - 100) wraps around to o - 101,
// which lies well before the index, so a check that only looked at the sum would let the entry
// through.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Each row spoils one field and leaves the rest as the writer put it. The test wants some reason
// for the refusal but not a particular one, so a row holds whichever of the reader's checks
// notices it first.
const DamageC kDamages[] = {
    {"index offset past the file",
     [](Bytes& f, const LayoutC& l) { store(f, l.trailer + 8, f.size() + 1000, 8); }},
    {"index offset at the very top",
     [](Bytes& f, const LayoutC& l) { store(f, l.trailer + 8, kMax, 8); }},
    {"index offset inside the trailer",
     [](Bytes& f, const LayoutC& l) { store(f, l.trailer + 8, l.trailer + 4, 8); }},
    {"bundle start after the index",
     [](Bytes& f, const LayoutC& l) { store(f, l.trailer, l.index + 1, 8); }},
    {"bundle start at the very top", [](Bytes& f, const LayoutC& l) { store(f, l.trailer, kMax, 8); }},
    {"entry count far beyond the index",
     [](Bytes& f, const LayoutC& l) { store(f, l.index, 0xffffffffu, 4); }},
    {"entry count one too many", [](Bytes& f, const LayoutC& l) { store(f, l.index, 6, 4); }},
    {"entry count one too few: bytes left over",
     [](Bytes& f, const LayoutC& l) { store(f, l.index, 4, 4); }},
    {"a type of length 0", [](Bytes& f, const LayoutC& l) { store(f, l.first_entry, 0, 2); }},
    {"a type longer than 255",
     [](Bytes& f, const LayoutC& l) { store(f, l.first_entry, 256, 2); }},
    {"a name running past the index",
     [](Bytes& f, const LayoutC& l) { store(f, l.first_entry + kFirstNameLength, 255, 2); }},
    {"entry before the bundle's start",
     [](Bytes& f, const LayoutC& l) { store(f, l.first_entry + kFirstOffset, 10, 8); }},
    {"entry offset inside the index",
     [](Bytes& f, const LayoutC& l) { store(f, l.first_entry + kFirstOffset, l.index + 1, 8); }},
    {"entry offset at the very top",
     [](Bytes& f, const LayoutC& l) { store(f, l.first_entry + kFirstOffset, kMax, 8); }},
    {"entry running into the index",
     [](Bytes& f, const LayoutC& l) {
       // The size is chosen so that offset + size is the index offset plus one, the smallest
       // possible overrun. It needs the entry's real offset, which is read from the copy before
       // the size is changed.
       const std::uint64_t offset = load_u64(f, l.first_entry + kFirstOffset);
       store(f, l.first_entry + kFirstSize, l.index - offset + 1, 8);
     }},
    {"entry size that wraps offset + size around",
     [](Bytes& f, const LayoutC& l) { store(f, l.first_entry + kFirstSize, kMax - 100, 8); }},
    {"entry size at the very top",
     [](Bytes& f, const LayoutC& l) { store(f, l.first_entry + kFirstSize, kMax, 8); }},
};

TEST(ResourceBundle, DamagedBundlesAreRefusedWithAReason) {
  const Bytes good = packed_file();
  const LayoutC layout = layout_of(good);
  // Confirms the hand-counted offsets before anything is damaged. The 2 skips the length in front
  // of the text. If the format changed, the rows would otherwise hit other bytes and could pass
  // for the wrong reason.
  ASSERT_EQ(std::memcmp(good.data() + layout.first_entry + 2, "DLL", 3), 0);
  ASSERT_EQ(std::memcmp(good.data() + layout.first_entry + kFirstNameLength + 2, "fmod.so", 7), 0);
  for (const DamageC& damage : kDamages) {
    // Every row gets a fresh copy, so damages do not add up.
    Bytes file = good;
    damage.apply(file, layout);
    ResourceBundleC bundle;
    EXPECT_EQ(bundle.read(file), BundleReadResult::damaged) << damage.what;
    EXPECT_FALSE(bundle.error().empty()) << damage.what;
    // A refused read must leave nothing behind: no entries from the part that was read before the
    // fault was met, and so nothing for find to return.
    EXPECT_TRUE(bundle.entries().empty()) << damage.what;
    EXPECT_EQ(bundle.find("DLL", "fmod.so"), nullptr) << damage.what;
  }
}

// A half-copied file: every cut either loses the trailer (missing) or is refused; only
// the whole file reads.
TEST(ResourceBundle, EveryCutOfAPackedFileIsRefused) {
  const Bytes good = packed_file(300);
  // Tries each length from 0 up to one byte short of the whole. The player is only 300 bytes here
  // because every step copies and reads the file again.
  for (std::size_t size = 0; size < good.size(); ++size) {
    const Bytes file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    ResourceBundleC bundle;
    EXPECT_NE(bundle.read(file), BundleReadResult::ok) << size;
    EXPECT_TRUE(bundle.entries().empty()) << size;
  }
}

// A cut that keeps the trailer (the copy lost bytes in the middle) is refused too.
TEST(ResourceBundle, BytesLostBeforeTheTrailerAreRefused) {
  const Bytes good = packed_file(300);
  for (std::size_t lost : {1u, 7u, 64u, 1000u}) {
    Bytes file = good;
    // The erased range ends where the trailer begins, so the trailer survives and moves down by
    // the lost amount. The magic is still last in the file, hence damaged and not missing, but the
    // offsets it carries belong to the longer file.
    file.erase(file.end() - static_cast<std::ptrdiff_t>(kBundleTrailerSize + lost),
               file.end() - static_cast<std::ptrdiff_t>(kBundleTrailerSize));
    ResourceBundleC bundle;
    EXPECT_EQ(bundle.read(file), BundleReadResult::damaged) << lost;
  }
}

// Random damage to the index and trailer: whatever is accepted lies inside the file.
TEST(ResourceBundle, RandomDamageNeverReachesOutsideTheFile) {
  const Bytes good = packed_file(64);
  const LayoutC layout = layout_of(good);
  // A fixed seed, so that a round number printed by a failure can be run again with the same
  // library.
  std::mt19937 random(20240611);
  // Both ends of this range are included, hence the - 1. Only the index and what follows it are
  // hit; the entries' own bytes are left alone.
  std::uniform_int_distribution<std::size_t> where(layout.index, good.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int round = 0; round < 20000; ++round) {
    Bytes file = good;
    // One to four hits, by round number. A hit may happen to write the value already there, so an
    // unchanged file can come up and is accepted rightly.
    for (int hits = 1 + round % 4; hits > 0; --hits) {
      file[where(random)] = static_cast<std::uint8_t>(value(random));
    }
    ResourceBundleC bundle;
    if (bundle.read(file) == BundleReadResult::ok) {
      for (const BundleEntryC& entry : bundle.entries()) {
        ASSERT_TRUE(inside(entry.bytes, file)) << round;
        // No entry may reach into the index either. The limit is taken from the damaged file,
        // since its trailer is what the reader went by.
        ASSERT_LE(entry.bytes.data() + entry.bytes.size(),
                  file.data() + static_cast<std::ptrdiff_t>(layout_of(file).index))
            << round;
      }
    }
  }
}

TEST(ResourceBundle, RepackingReplacesTheOldBundle) {
  const Bytes first = packed_file(4000);
  ResourceBundleC bundle;
  ASSERT_EQ(bundle.read(first), BundleReadResult::ok);
  // Everything before start() is the bare player. The new bundle is written for that length, so it
  // takes the old one's place and does not pile up behind it.
  Bytes second(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(bundle.start()));
  BundleWriterC writer;
  std::string error;
  ASSERT_TRUE(writer.add("DMO", "demo", bytes_of("new"), error));
  const Bytes added = writer.write(second.size());
  second.insert(second.end(), added.begin(), added.end());
  ResourceBundleC reread;
  ASSERT_EQ(reread.read(second), BundleReadResult::ok) << reread.error();
  EXPECT_EQ(reread.start(), 4000u);
  ASSERT_EQ(reread.entries().size(), 1u);
  EXPECT_EQ(std::string(reread.entries()[0].bytes.begin(), reread.entries()[0].bytes.end()), "new");
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 4000), pattern(4000, 9));
}

}  // namespace

namespace {

// A bare player stand-in that is a real ELF file (its headers say where it ends), so a
// cut can be told from a file that never had a bundle.
Bytes elf_player() {
  // Buffer iterators take each byte as it is; formatted reading would skip those that look like
  // white space. A path that cannot be opened gives an empty vector.
  std::ifstream in(PROBE_A_MODULE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// As packed_file, but the player's length is whatever the module has, so tests ask elf_player for
// it.
Bytes packed_elf_file() {
  Bytes file = elf_player();
  BundleWriterC writer;
  for (const StoredEntryC& entry : sample_entries()) {
    std::string error;
    EXPECT_TRUE(writer.add(entry.type, entry.name, entry.bytes, error)) << error;
  }
  const Bytes bundle = writer.write(file.size());
  file.insert(file.end(), bundle.begin(), bundle.end());
  return file;
}

// One flipped byte in an entry's bytes spoils that entry alone; the index still reads.
TEST(ResourceBundle, EveryEntryIsCheckedAgainstItsChecksum) {
  const Bytes good = packed_file();
  ResourceBundleC bundle;
  ASSERT_EQ(bundle.read(good), BundleReadResult::ok);
  EXPECT_EQ(bundle.layout(), 2);
  for (const BundleEntryC& entry : bundle.entries()) {
    EXPECT_TRUE(bundle.intact(entry)) << entry.name;
  }
  for (std::size_t damaged = 0; damaged < sample_entries().size(); ++damaged) {
    const BundleEntryC& target = bundle.entries()[damaged];
    // Nothing can be flipped in an empty entry, and size() - 1 below would wrap around to a huge
    // position.
    if (target.bytes.empty()) {
      continue;
    }
    for (const std::size_t at : {std::size_t{0}, target.bytes.size() / 2, target.bytes.size() - 1}) {
      Bytes file = good;
      // The entry is a view into good, so its distance from good's first byte is its offset in the
      // file, and the same offset holds in the copy. For wzr.so, with 1234 bytes, positions 0, 617
      // and 1233 are flipped.
      file[static_cast<std::size_t>(target.bytes.data() - good.data()) + at] ^= 0x01;
      ResourceBundleC reread;
      ASSERT_EQ(reread.read(file), BundleReadResult::ok) << target.name;
      for (std::size_t i = 0; i < reread.entries().size(); ++i) {
        EXPECT_EQ(reread.intact(reread.entries()[i]), i != damaged)
            << "flipped " << target.name << " at " << at << ", checked " << reread.entries()[i].name;
      }
    }
  }
}

// Any changed byte of the index or its head is noticed, also where the structure
// still reads.
TEST(ResourceBundle, EveryIndexByteIsCovered) {
  const Bytes good = packed_file(64);
  const LayoutC layout = layout_of(good);
  for (std::size_t at = layout.index; at < good.size(); ++at) {
    Bytes file = good;
    // In an ASCII letter this bit is the case, so DLL becomes dLL, which would still be found
    // under the same name. Only a checksum over the index can notice that.
    file[at] ^= 0x20;
    ResourceBundleC bundle;
    // With its magic spoilt this file looks like one that never had a bundle: the player is a
    // plain pattern, not an ELF file that would say where it ends.
    EXPECT_EQ(bundle.read(file), at >= good.size() - sizeof kBundleMagic
                                     ? BundleReadResult::missing
                                     : BundleReadResult::damaged)
        << at;
  }
  // The player is 64 bytes long, so the head occupies the kBundleHeadSize bytes from offset 64.
  for (std::size_t at = 64; at < 64 + kBundleHeadSize; ++at) {
    Bytes file = good;
    file[at] ^= 0x20;
    ResourceBundleC bundle;
    EXPECT_EQ(bundle.read(file), BundleReadResult::damaged) << at;
  }
}

// A player that lost its end says so: cut in the bundle or in the player itself.
TEST(ResourceBundle, CutPlayerIsCutNotMissing) {
  const Bytes good = packed_elf_file();
  const std::size_t player = elf_player().size();
  ResourceBundleC whole;
  ASSERT_EQ(whole.read(good), BundleReadResult::ok) << whole.error();
  ASSERT_EQ(whole.start(), player);
  struct CaseC {
    const char* what;
    std::size_t size;
    BundleReadResult result;
  };
  // The head has to survive whole to prove that a bundle was there. Four bytes of it are not
  // enough, so that cut reads as missing, like the bare player. One byte less than the player is a
  // cut again, because the ELF headers promise more than the file holds.
  const CaseC cases[] = {
      {"the last byte lost", good.size() - 1, BundleReadResult::cut},
      {"the trailer lost", good.size() - kBundleTrailerSize, BundleReadResult::cut},
      {"inside the entries", player + kBundleHeadSize + 100, BundleReadResult::cut},
      {"only the head left", player + kBundleHeadSize, BundleReadResult::cut},
      {"inside the head", player + 4, BundleReadResult::missing},
      {"exactly the bare player", player, BundleReadResult::missing},
      {"inside the player's section headers", player - 1, BundleReadResult::cut},
  };
  for (const CaseC& c : cases) {
    const Bytes file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.size));
    ResourceBundleC bundle;
    EXPECT_EQ(bundle.read(file), c.result) << c.what;
    EXPECT_TRUE(bundle.entries().empty()) << c.what;
    if (c.result == BundleReadResult::cut) {
      EXPECT_NE(bundle.error().find("the player file is cut"), std::string::npos)
          << c.what << ": " << bundle.error();
      // Where the head survived, korv pack learns where the bare player ends.
      EXPECT_EQ(bundle.start(), c.size >= player + kBundleHeadSize ? player : c.size) << c.what;
    }
  }
  // The trailer's magic damaged while the file is whole: damaged, not cut.
  Bytes file = good;
  // The head is still there, so the reader knows that a bundle begins and where; start() gives the
  // player's end even though the read fails.
  file.back() ^= 0x01;
  ResourceBundleC bundle;
  EXPECT_EQ(bundle.read(file), BundleReadResult::damaged) << bundle.error();
  EXPECT_EQ(bundle.start(), player);
}

// The layout korv pack wrote before: no head, no checksums, a 24-byte trailer. It is
// read so that korv pack can replace it; none of its entries counts as intact.
TEST(ResourceBundle, EarlierLayoutIsReadButNeverIntact) {
  // The numbers come out as follows: the player fills 0 to 699, the music 700 to 999, and the
  // index starts at 1000. It takes 4 + 5 + 7 + 16 = 32 bytes, so the trailer starts at 1032 and
  // the file ends at 1056.
  Bytes file = pattern(700, 5);
  const std::uint64_t start = file.size();
  const Bytes music = pattern(300, 6);
  file.insert(file.end(), music.begin(), music.end());
  const std::uint64_t index = file.size();
  store_le_bytes(file, 1, 4);
  store_le_bytes(file, 3, 2);
  file.insert(file.end(), {'M', 'P', '3'});
  store_le_bytes(file, 5, 2);
  file.insert(file.end(), {'m', 'u', 's', 'i', 'c'});
  // The entry's offset equals the bundle's start, since this layout has no head before the first
  // entry.
  store_le_bytes(file, start, 8);
  store_le_bytes(file, music.size(), 8);
  store_le_bytes(file, start, 8);
  store_le_bytes(file, index, 8);
  file.insert(file.end(), kBundleMagicV1, kBundleMagicV1 + sizeof kBundleMagicV1);

  ResourceBundleC bundle;
  ASSERT_EQ(bundle.read(file), BundleReadResult::ok) << bundle.error();
  EXPECT_EQ(bundle.layout(), 1);
  EXPECT_EQ(bundle.start(), start);
  const BundleEntryC* entry = bundle.find("MP3", "music");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Bytes(entry->bytes.begin(), entry->bytes.end()), music);
  // The bytes are right, as just compared, but there is no checksum to prove it, so intact has to
  // say no.
  EXPECT_FALSE(bundle.intact(*entry));
}

// Names quoted in a refusal come from the file: control characters and NULs are shown
// escaped, and nothing after a NUL is lost.
TEST(ResourceBundle, RefusalsQuoteNamesPrintably) {
  Bytes file = pattern(64, 7);
  BundleWriterC writer;
  std::string error;
  // The length 7 is given because the text holds a NUL, at which a plain C string would end and
  // lose the b.
  ASSERT_TRUE(writer.add("DLL", std::string("a\x1b[2J\0b", 7), pattern(10, 1), error)) << error;
  const Bytes bundle = writer.write(file.size());
  file.insert(file.end(), bundle.begin(), bundle.end());
  const LayoutC layout = layout_of(file);
  // 5 bytes for the type and 9 for the name, the same sum as kFirstOffset because this name also
  // has seven characters. Offset 10 lies inside the 64-byte player.
  store(file, layout.first_entry + 5 + 9, 10, 8);  // its offset, before the bundle
  ResourceBundleC reread;
  ASSERT_EQ(reread.read(file), BundleReadResult::damaged);
  EXPECT_NE(reread.error().find("(DLL a\\x1b[2J\\x00b)"), std::string::npos) << reread.error();

  // A trailer's magic that is not one: its bytes are shown in hex.
  const Bytes packed = packed_elf_file();
  Bytes spoilt = packed;
  spoilt.back() = 0;
  // The same object is read into again, so a read must replace what the one before it left, the
  // error included.
  ASSERT_EQ(reread.read(spoilt), BundleReadResult::damaged);
  EXPECT_NE(reread.error().find("4b 4f 52 56 42 4e 44 00"), std::string::npos) << reread.error();
}

}  // namespace
