// demo's export switches on players that korv pack made: every carried file comes back
// out beside the executable byte for byte, in the fixed order (the five modules, then
// demo.dmo, then music.mp3); damaged bundles end with the export failure, never a
// crash; and korv pack's own refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bundle/bundle_format.h"
#include "bundle/bundle_writer.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using e2e::ProcessResultC;

// The files an "/ea" export writes, in the order it writes them, with the resource name
// its failure message gives.
struct ExportedFileC {
  // The file's name beside the player, and also its name in the folder that make_inputs fills.
  const char* file;
  // The name inside the bundle. Modules keep their full file name, while the document and the
  // music lose their extension: demo.dmo is carried as demo.
  const char* resource;
};
constexpr ExportedFileC kExportOrder[] = {
    {"fmod.so", "fmod.so"}, {"wzr.so", "wzr.so"}, {"img.so", "img.so"},
    {"jp2.so", "jp2.so"},   {"png2.so", "png2.so"}, {"demo.dmo", "demo"},
    {"music.mp3", "music"},
};
// Splits kExportOrder: positions 0 to 4 are modules, 5 is the document and 6 the music. Tests
// derive the resource type from the position, so a new module must go before demo.dmo and raise
// this number.
constexpr std::size_t kModuleCount = 5;

// A file that cannot be opened gives an empty vector, the same as an empty file. Where that
// difference matters, tests check that the file exists or list the folder as well.
Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held; an empty vector leaves a file of no bytes, which the tests for
// empty inputs use. The new file is not executable, so a player written this way needs its
// permissions set before it can run.
void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// All tests share one temporary root for the whole suite, and each works in folders named after
// itself. A name used twice would mix the files of two tests, and the checks that list a folder's
// content would fail.
class DemoExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The random number keeps two runs on the same machine apart, which matters because the root
    // is deleted at the end.
    root_ = fs::temp_directory_path() / ("korv_export_e2e_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  void SetUp() override {
    if (!fs::exists(DEMO_EXECUTABLE)) {
      // A skip in SetUp also keeps the test's body from running, so none of them has to check for
      // the player.
      GTEST_SKIP() << "demo is not built (" << DEMO_EXECUTABLE << ")";
    }
  }

  // Inputs for korv pack in root/name/in: distinct bytes for every carried file (the
  // export modes never look inside them).
  fs::path make_inputs(const std::string& name, std::uint32_t seed) {
    const fs::path in = root_ / name / "in";
    fs::create_directories(in);
    std::mt19937 random(seed);
    for (const ExportedFileC& exported : kExportOrder) {
      // From 1000 to 50999 bytes. Other tests rely on the lower bound when they cut a fixed number
      // of bytes off a packed player.
      Bytes bytes(1000 + random() % 50000);
      for (std::uint8_t& byte : bytes) {
        // The generator's sequence is fixed by the C++ standard, so the same seed gives the same
        // files each time; different seeds keep the inputs of two packs apart.
        byte = static_cast<std::uint8_t>(random());
      }
      write_bytes(in / exported.file, bytes);
    }
    return in;
  }

  // Takes the document, the music and the modules from one input folder and the pictures from the
  // source tree. It hands the result back without judging it, because some tests expect korv pack
  // to refuse.
  ProcessResultC pack(const fs::path& player, const fs::path& in, const fs::path& out) {
    return e2e::run_process(root_, KORV_EXECUTABLE,
                            {"pack", "--player", player.string(), "--doc", (in / "demo.dmo").string(),
                             "--music", (in / "music.mp3").string(), "--modules", in.string(),
                             "--pictures", (fs::path(KORV_SOURCE_DIR) / "content/dialog").string(),
                             "-o", out.string()},
                            {});
  }

  // A packed player alone in root/name/player/demo.
  fs::path packed_player(const std::string& name, const fs::path& in) {
    const fs::path folder = root_ / name / "player";
    fs::create_directories(folder);
    const ProcessResultC packed = pack(DEMO_EXECUTABLE, in, folder / "demo");
    // EXPECT, not ASSERT, since an ASSERT can only be used in a function that returns nothing. If
    // packing failed, the caller still gets the path and fails when it runs the player.
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    return folder / "demo";
  }

  // Runs the player from another folder, so that what lands beside it was put there
  // because it is beside it.
  ProcessResultC run(const fs::path& player, const std::string& the_switch) {
    // All runs share this folder and nothing may ever be written to it. The first export test
    // checks that it is empty.
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    auto env = e2e::headless_env();
    return e2e::run_process(elsewhere, player.string(), {the_switch}, env);
  }

  static std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // The order in which a directory is listed is not specified, so the names are sorted to make
    // them comparable with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Static because SetUpTestSuite and TearDownTestSuite are static and run once, while googletest
  // creates a new fixture object for each test.
  static fs::path root_;
};

fs::path DemoExport::root_;

TEST_F(DemoExport, AllComesBackByteForByteBesideThePlayer) {
  const fs::path in = make_inputs("all", 1);
  const fs::path player = packed_player("all", in);
  // What korv pack writes must be runnable as it is: the owner's execute bit has to be set on the
  // output.
  EXPECT_EQ(fs::status(player).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  const ProcessResultC result = run(player, "/ea");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  for (const ExportedFileC& exported : kExportOrder) {
    const fs::path out = player.parent_path() / exported.file;
    // Checked before the bytes are compared, so that an absent file is reported as absent and not
    // as one with different content.
    ASSERT_TRUE(fs::exists(out)) << exported.file;
    EXPECT_EQ(read_bytes(out), read_bytes(in / exported.file)) << exported.file;
  }
  EXPECT_EQ(files_in(root_ / "elsewhere"), std::vector<std::string>{});
}

TEST_F(DemoExport, ModulesOnlyAndDataOnly) {
  struct SwitchC {
    const char* text;
    std::size_t first;  // the part of kExportOrder it writes
    // One past the last position, so /ed covers 0 to 4 and /EM covers 5 and 6.
    std::size_t end;
  };
  // The mixed capitals show that the switch is matched without regard to case: /eD must do the
  // same as /ed.
  const SwitchC switches[] = {{"/ed", 0, kModuleCount},
                              {"/EM", kModuleCount, std::size(kExportOrder)},
                              {"/eD", 0, kModuleCount}};
  const fs::path in = make_inputs("parts", 2);
  for (const SwitchC& the_switch : switches) {
    // The + 1 skips the slash, which would otherwise start a new folder level: /ed gives parts_ed.
    const fs::path player = packed_player(std::string("parts_") + (the_switch.text + 1), in);
    const ProcessResultC result = run(player, the_switch.text);
    ASSERT_EQ(result.exit_code, 0) << the_switch.text << ": " << result.err;
    // The player itself is in the folder as well. Comparing the full list, not just the wanted
    // files, also catches a module that /EM wrote or a document that /ed wrote.
    std::vector<std::string> expected = {"demo"};
    for (std::size_t i = the_switch.first; i < the_switch.end; ++i) {
      expected.push_back(kExportOrder[i].file);
      EXPECT_EQ(read_bytes(player.parent_path() / kExportOrder[i].file),
                read_bytes(in / kExportOrder[i].file))
          << the_switch.text << " " << kExportOrder[i].file;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(player.parent_path()), expected) << the_switch.text;
  }
}

// A target that cannot be written (a folder stands in its place) stops "/ea" there: what
// came before it is out, what comes after is not.
TEST_F(DemoExport, AllIsWrittenInItsFixedOrder) {
  const fs::path in = make_inputs("order", 3);
  for (std::size_t blocked = 0; blocked < std::size(kExportOrder); ++blocked) {
    const fs::path player = packed_player("order_" + std::to_string(blocked), in);
    const fs::path folder = player.parent_path();
    // A folder of that name makes opening the file for writing fail, whatever rights the test runs
    // with; taking away write permission would not stop an administrator.
    fs::create_directories(folder / kExportOrder[blocked].file);
    const ProcessResultC result = run(player, "/ea");
    EXPECT_EQ(result.exit_code, 1) << kExportOrder[blocked].file;
    // The whole of stderr is compared. The message names the resource, not the file: with demo.dmo
    // blocked it says demo.
    EXPECT_EQ(result.err, std::string("Fatal Error: ") + kExportOrder[blocked].resource +
                              " failed to be exported.\n");
    for (std::size_t i = 0; i < std::size(kExportOrder); ++i) {
      const fs::path out = folder / kExportOrder[i].file;
      // With position 2 (img.so) blocked, fmod.so and wzr.so must be complete and the four after
      // it absent. The blocked position itself is left out, as the test's own folder stands there.
      if (i < blocked) {
        EXPECT_EQ(read_bytes(out), read_bytes(in / kExportOrder[i].file))
            << kExportOrder[i].file << " before " << kExportOrder[blocked].file;
      } else if (i > blocked) {
        EXPECT_FALSE(fs::exists(out)) << kExportOrder[i].file << " after " << kExportOrder[blocked].file;
      }
    }
  }
}

TEST_F(DemoExport, DamagedBundleEndsWithTheExportFailure) {
  const fs::path in = make_inputs("damaged", 4);
  const fs::path good = packed_player("damaged", in);
  const Bytes bytes = read_bytes(good);
  struct DamageC {
    const char* what;
    Bytes file;
    const char* line;      // what stderr says first
    const char* resource;  // the export that fails
  };
  Bytes lost_middle = bytes;
  // Takes out 4900 bytes but leaves the last 100, so the trailer is still found at the end. That
  // is why this case reads as damaged, while the two cuts that lose the end read as cut.
  lost_middle.erase(lost_middle.end() - 5000, lost_middle.end() - 100);
  Bytes huge_offset = bytes;
  // The high byte of the trailer's index offset, pushing it past the end of the file.
  huge_offset[huge_offset.size() - kBundleTrailerSize + 15] = 0x7f;
  // One byte of the carried wzr.so: fmod.so, before it, still comes out.
  const Bytes wzr = read_bytes(in / "wzr.so");
  Bytes flipped = bytes;
  // Entries lie in the bundle unchanged, so the carried module can be found by its own bytes, and
  // the test need not work out offsets. At least 1000 random bytes will not turn up elsewhere by
  // chance.
  const auto carried = std::search(flipped.begin(), flipped.end(), wzr.begin(), wzr.end());
  ASSERT_NE(carried, flipped.end());
  carried[static_cast<std::ptrdiff_t>(wzr.size() / 2)] ^= 0x01;
  // In the first four cases the bundle as a whole is refused, so the export already fails at its
  // first file, fmod.so. In the last one the index still reads and only the entry with the wrong
  // checksum fails, which is wzr.so, the second file.
  const DamageC damages[] = {
      {"the last bytes cut off", Bytes(bytes.begin(), bytes.end() - 7), "the player file is cut (",
       "fmod.so"},
      {"half the bundle lost", Bytes(bytes.begin(), bytes.end() - 30000),
       "the player file is cut (", "fmod.so"},
      {"bytes lost before the trailer", lost_middle, "the player file is damaged: ", "fmod.so"},
      {"an index offset beyond the file", huge_offset, "the player file is damaged: ", "fmod.so"},
      {"a byte of an entry flipped", flipped, "the player file is damaged: wzr.so\n", "wzr.so"},
  };
  for (const DamageC& damage : damages) {
    const fs::path folder = root_ / "damaged" / damage.what;
    fs::create_directories(folder);
    write_bytes(folder / "demo", damage.file);
    // Without this the file could not be started, as write_bytes creates it without the execute
    // bit.
    fs::permissions(folder / "demo", fs::perms::owner_all);
    const ProcessResultC result = run(folder / "demo", "/ea");
    EXPECT_EQ(result.exit_code, 1) << damage.what << ": " << result.err;
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // stderr begins with the line. The failure message must then follow on a line of its own,
    // which is why the next search begins with a newline.
    EXPECT_EQ(result.err.rfind(damage.line, 0), 0u) << damage.what << ": " << result.err;
    EXPECT_NE(result.err.find(std::string("\nFatal Error: ") + damage.resource +
                              " failed to be exported.\n"),
              std::string::npos)
        << damage.what << ": " << result.err;
    std::vector<std::string> expected = {"demo"};
    // Only here does anything come out: fmod.so is written before the damaged module is reached,
    // and it stays there.
    if (std::string(damage.resource) == "wzr.so") {
      expected.push_back("fmod.so");
    }
    EXPECT_EQ(files_in(folder), expected) << damage.what;
  }
}

// A player packed in the earlier layout (no checksums) plays nothing of its bundle but
// says to pack it again; korv pack replaces its bundle as it replaces any other.
TEST_F(DemoExport, EarlierLayoutIsRefusedByThePlayerAndReplacedByPack) {
  const fs::path in = make_inputs("earlier", 12);
  Bytes player = read_bytes(DEMO_EXECUTABLE);
  const std::uint64_t start = player.size();
  // Appends a number with its lowest byte first, as the bundle stores its numbers: the count 7 in
  // four bytes becomes 07 00 00 00.
  const auto store = [&player](std::uint64_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      player.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
  };
  std::vector<std::uint64_t> offsets;
  for (const ExportedFileC& exported : kExportOrder) {
    // The index comes after all the entries, so each file's position is noted while its bytes are
    // appended and used in the second loop.
    offsets.push_back(player.size());
    const Bytes bytes = read_bytes(in / exported.file);
    player.insert(player.end(), bytes.begin(), bytes.end());
  }
  const std::uint64_t index = player.size();
  store(std::size(kExportOrder), 4);
  for (std::size_t i = 0; i < std::size(kExportOrder); ++i) {
    const std::string type = i < kModuleCount ? "DLL" : (i == kModuleCount ? "DMO" : "MP3");
    const std::string name = kExportOrder[i].resource;
    // Type and name are stored alike: a length in two bytes, then the letters without a closing
    // NUL.
    for (const std::string& text : {type, name}) {
      store(text.size(), 2);
      player.insert(player.end(), text.begin(), text.end());
    }
    store(offsets[i], 8);
    store(fs::file_size(in / kExportOrder[i].file), 8);
  }
  // The trailer of this layout: the bundle's start, the index offset, and last its magic, by which
  // the reader tells the two layouts apart.
  store(start, 8);
  store(index, 8);
  player.insert(player.end(), kBundleMagicV1, kBundleMagicV1 + sizeof kBundleMagicV1);
  const fs::path folder = root_ / "earlier" / "player";
  fs::create_directories(folder);
  write_bytes(folder / "demo", player);
  fs::permissions(folder / "demo", fs::perms::owner_all);

  const ProcessResultC refused = run(folder / "demo", "/ea");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("packed in an earlier layout"), std::string::npos) << refused.err;
  // The refusal comes before any file is written, so the folder still holds only the player.
  EXPECT_EQ(files_in(folder), std::vector<std::string>{"demo"});

  const ProcessResultC repacked = pack(folder / "demo", in, root_ / "earlier" / "repacked");
  ASSERT_EQ(repacked.exit_code, 0) << repacked.err;
  ASSERT_EQ(pack(DEMO_EXECUTABLE, in, root_ / "earlier" / "fresh").exit_code, 0);
  // Equal to packing the bare player, so nothing of the earlier bundle is left in front of the new
  // one. This also needs korv pack to write the same bytes for the same inputs, without a time or
  // a random value in them.
  EXPECT_EQ(read_bytes(root_ / "earlier" / "repacked"), read_bytes(root_ / "earlier" / "fresh"));
}

// A carried file of no bytes is still there: it comes out as an empty file. A file the
// player does not carry at all is the export failure.
TEST_F(DemoExport, EmptyResourcesComeOutAsEmptyFiles) {
  struct CaseC {
    const char* what;
    const char* the_switch;
    const char* empty;    // the resource carried with no bytes
    const char* missing;  // the resource not carried (null: none)
    int exit_code;
  };
  // In the last row the document is empty and the music absent, so one run shows both: demo.dmo
  // must come out as an empty file, and only then may the export fail at the music.
  const CaseC cases[] = {
      {"empty music", "/em", "music", nullptr, 0},
      {"empty document", "/em", "demo", nullptr, 0},
      {"empty module", "/ea", "wzr.so", nullptr, 0},
      {"missing music", "/em", "demo", "music", 1},
  };
  const Bytes bare = read_bytes(DEMO_EXECUTABLE);
  for (const CaseC& c : cases) {
    // The bundle is built with the writer directly because korv pack refuses empty files and
    // missing modules, so it could not produce these players.
    BundleWriterC writer;
    std::string error;
    const auto type_of = [](std::size_t i) {
      return i < kModuleCount ? kResourceTypeModule
                              : (i == kModuleCount ? kResourceTypeDocument : kResourceTypeMusic);
    };
    for (std::size_t i = 0; i < std::size(kExportOrder); ++i) {
      const std::string name = kExportOrder[i].resource;
      if (c.missing != nullptr && name == c.missing) {
        continue;
      }
      // Round brackets are needed: they make 100 + i bytes of the value i, where braces would make
      // a list of two bytes.
      const Bytes bytes = name == c.empty ? Bytes{} : Bytes(100 + i, static_cast<std::uint8_t>(i));
      ASSERT_TRUE(writer.add(type_of(i), name, bytes, error)) << error;
    }
    const fs::path folder = root_ / "empty" / c.what;
    fs::create_directories(folder);
    Bytes player = bare;
    // The writer gets the bare player's length because its offsets count from the start of the
    // finished file.
    const Bytes bundle = writer.write(bare.size());
    player.insert(player.end(), bundle.begin(), bundle.end());
    write_bytes(folder / "demo", player);
    fs::permissions(folder / "demo", fs::perms::owner_all);

    const ProcessResultC result = run(folder / "demo", c.the_switch);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what << ": " << result.err;
    for (std::size_t i = 0; i < std::size(kExportOrder); ++i) {
      const std::string name = kExportOrder[i].resource;
      const fs::path out = folder / kExportOrder[i].file;
      if (c.missing != nullptr && name == c.missing) {
        // Exactly this text and no more: a resource that is simply not carried must not be
        // reported as damage to the player file.
        EXPECT_EQ(result.err, std::string("Fatal Error: ") + c.missing + " failed to be exported.\n");
        EXPECT_FALSE(fs::exists(out)) << c.what;
      } else if (name == c.empty) {
        ASSERT_TRUE(fs::exists(out)) << c.what;
        EXPECT_EQ(fs::file_size(out), 0u) << c.what;
      }
    }
  }
}

TEST_F(DemoExport, RepackingReplacesTheCarriedFiles) {
  const fs::path first_in = make_inputs("repack_first", 5);
  const fs::path second_in = make_inputs("repack_second", 6);
  const fs::path first = packed_player("repack_first", first_in);
  const fs::path second = root_ / "repack_second" / "player" / "demo";
  // Unlike packed_player, which makes its own folder, this test calls pack directly and so creates
  // the output's folder first.
  fs::create_directories(second.parent_path());
  const ProcessResultC packed = pack(first, second_in, second);
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  const ProcessResultC fresh_pack = pack(DEMO_EXECUTABLE, second_in, root_ / "repack_fresh");
  ASSERT_EQ(fresh_pack.exit_code, 0) << fresh_pack.err;
  // Holds only if the old bundle is removed and the bare player's bytes are kept unchanged, with
  // nothing in the output to tell that it was packed twice.
  EXPECT_EQ(read_bytes(second), read_bytes(root_ / "repack_fresh"))
      << "packing a packed player equals packing the bare one";

  // A packed player that lost its end is repacked as well: its bundle's head shows
  // where the bare player ends.
  Bytes cut = read_bytes(first);
  // Seven files of at least 1000 bytes each make the bundle longer than 7000 bytes, so losing 3000
  // takes its end but never its head. The head is needed here, since it tells where the player
  // ends.
  cut.resize(cut.size() - 3000);
  write_bytes(root_ / "repack_cut", cut);
  const ProcessResultC cut_pack = pack(root_ / "repack_cut", second_in, root_ / "repack_from_cut");
  ASSERT_EQ(cut_pack.exit_code, 0) << cut_pack.err;
  EXPECT_EQ(read_bytes(root_ / "repack_from_cut"), read_bytes(root_ / "repack_fresh"));

  // Packing over the player being read leaves a whole player.
  ASSERT_EQ(pack(first, second_in, first).exit_code, 0);
  // Here first was both input and output. That it starts, and that the files of second_in come
  // out, shows it was read in full before it was overwritten.
  const ProcessResultC result = run(first, "/ea");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (const ExportedFileC& exported : kExportOrder) {
    EXPECT_EQ(read_bytes(first.parent_path() / exported.file), read_bytes(second_in / exported.file))
        << exported.file;
  }
}

TEST_F(DemoExport, PackRefusesWhatItCannotCarry) {
  const fs::path in = make_inputs("refused", 7);
  // One module of the five is gone. The refusal has to name it and must leave no output file, not
  // even an unfinished one.
  fs::remove(in / "jp2.so");
  const fs::path out = root_ / "refused" / "demo";
  const ProcessResultC missing_module = pack(DEMO_EXECUTABLE, in, out);
  EXPECT_EQ(missing_module.exit_code, 1);
  EXPECT_NE(missing_module.err.find("jp2.so"), std::string::npos) << missing_module.err;
  EXPECT_FALSE(fs::exists(out));

  const fs::path damaged = root_ / "refused" / "damaged_player";
  Bytes bytes = read_bytes(packed_player("refused_source", make_inputs("refused_source", 8)));
  // The high byte of the index offset again. A cut player can be repacked, but a damaged one is
  // refused, and its message has to say so.
  bytes[bytes.size() - kBundleTrailerSize + 15] = 0x7f;
  write_bytes(damaged, bytes);
  const ProcessResultC damaged_player = pack(damaged, make_inputs("refused_again", 9), out);
  EXPECT_EQ(damaged_player.exit_code, 1);
  EXPECT_NE(damaged_player.err.find("damaged"), std::string::npos) << damaged_player.err;
  EXPECT_FALSE(fs::exists(out));

  // A player with an empty module, document or music would never play.
  for (const char* empty : {"demo.dmo", "music.mp3", "png2.so"}) {
    // Each round has its own folder, so only one file is empty at a time and the message can be
    // held against that name.
    const fs::path with_empty = make_inputs(std::string("refused_empty_") + empty, 10);
    write_bytes(with_empty / empty, {});
    const ProcessResultC empty_file = pack(DEMO_EXECUTABLE, with_empty, out);
    EXPECT_EQ(empty_file.exit_code, 1) << empty;
    EXPECT_NE(empty_file.err.find(std::string(empty) + " is empty"), std::string::npos)
        << empty_file.err;
    EXPECT_FALSE(fs::exists(out)) << empty;
  }

  const ProcessResultC no_output = e2e::run_process(
      root_, KORV_EXECUTABLE, {"pack", "--player", DEMO_EXECUTABLE, "--doc", "x", "--music", "y"}, {});
  // Exit code 2 stands for a wrong command line, here a missing -o, and 1 for inputs that were
  // understood but refused.
  EXPECT_EQ(no_output.exit_code, 2) << no_output.err;
}

// An empty needle counts as not found. std::search would report it at the very beginning, so a
// picture that could not be read would otherwise seem to be carried.
bool contains(const Bytes& haystack, const Bytes& needle) {
  return !needle.empty() &&
         std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST_F(DemoExport, PackCarriesTheDialogPictures) {
  const fs::path in = make_inputs("pictures", 11);
  const fs::path source = fs::path(KORV_SOURCE_DIR) / "content/dialog";
  // Unlike the fixture's pack it passes no --pictures of its own; a test adds that, or a title,
  // through extra.
  const auto pack_with = [&](const fs::path& player, std::vector<std::string> extra,
                             const fs::path& out) {
    std::vector<std::string> arguments = {"pack", "--player", player.string(),
                                          "--doc", (in / "demo.dmo").string(),
                                          "--music", (in / "music.mp3").string(),
                                          "--modules", in.string(), "-o", out.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return e2e::run_process(root_, KORV_EXECUTABLE, arguments, {});
  };

  // Only pictures named with --pictures travel in the bundle.
  const fs::path out = root_ / "pictures" / "demo";
  const ProcessResultC packed = pack_with(DEMO_EXECUTABLE, {"--pictures", source.string()}, out);
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  // Finding the picture file's bytes in the output also shows that it travels as it is, not
  // converted.
  EXPECT_TRUE(contains(read_bytes(out), read_bytes(source / "setup.png")));
  EXPECT_TRUE(contains(read_bytes(out), read_bytes(source / "loading.png")));
  // "/ea" writes modules and data only.
  ASSERT_EQ(run(out, "/ea").exit_code, 0);
  EXPECT_FALSE(fs::exists(root_ / "pictures" / "setup.png"));

  // Without it none does, not even pictures lying beside the player: another
  // production's dialog shows none of Kelp4's artwork.
  const fs::path beside = root_ / "pictures" / "beside";
  fs::create_directories(beside);
  fs::copy_file(DEMO_EXECUTABLE, beside / "demo");
  for (const char* picture : {"setup.png", "loading.png"}) {
    fs::copy_file(source / picture, beside / picture);
  }
  const ProcessResultC bare = pack_with(beside / "demo", {}, root_ / "pictures" / "bare");
  ASSERT_EQ(bare.exit_code, 0) << bare.err;
  EXPECT_EQ(bare.err, "");
  for (const char* picture : {"setup.png", "loading.png"}) {
    EXPECT_FALSE(contains(read_bytes(root_ / "pictures" / "bare"), read_bytes(source / picture)))
        << picture;
  }

  // A title is 1 to 255 bytes of printable text.
  struct TitleC {
    std::string text;
    int exit_code;
  };
  // 255 bytes are the most that fit and 256 the first length refused. The length counts bytes, not
  // letters. In the fourth row 0xc3 announces a second byte that never comes; in the last row 0xa9
  // follows it and completes the letter.
  const TitleC titles[] = {
      {"", 2},
      {std::string(256, 't'), 2},
      {"a\x1b[2Jb", 2},           // an escape sequence
      {"caf\xc3", 2},             // broken UTF-8
      {std::string(255, 't'), 0},
      {"Caf\xc3\xa9 \\ 64k", 0},  // UTF-8 and a backslash
  };
  for (const TitleC& title : titles) {
    const fs::path titled = root_ / "pictures" / "titled";
    // The output path is the same for all titles, so the file from the round before must go.
    // Otherwise the check that a refused title leaves no file would find the old one.
    fs::remove(titled);
    const ProcessResultC result = pack_with(DEMO_EXECUTABLE, {"--title", title.text}, titled);
    EXPECT_EQ(result.exit_code, title.exit_code) << title.text << ": " << result.err;
    EXPECT_EQ(fs::exists(titled), title.exit_code == 0) << title.text;
    if (title.exit_code == 0) {
      EXPECT_TRUE(contains(read_bytes(titled), Bytes(title.text.begin(), title.text.end())));
    }
  }

  // A folder given on purpose must hold both, and pictures the player can show.
  const fs::path chosen = root_ / "pictures" / "chosen";
  fs::create_directories(chosen);
  // The folder gets a setup.png and no loading.png. The content is a real picture, so only the
  // absent file can be the reason for the refusal.
  fs::copy_file(source / "loading.png", chosen / "setup.png");
  const ProcessResultC missing =
      pack_with(DEMO_EXECUTABLE, {"--pictures", chosen.string()}, root_ / "pictures" / "missing");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("loading.png"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(root_ / "pictures" / "missing"));
  Bytes damaged = read_bytes(source / "setup.png");
  // The first half of a real PNG still begins like one, so a look at the file's opening bytes
  // would not be enough to refuse it.
  damaged.resize(damaged.size() / 2);
  write_bytes(chosen / "loading.png", damaged);
  const ProcessResultC refused =
      pack_with(DEMO_EXECUTABLE, {"--pictures", chosen.string()}, root_ / "pictures" / "refused");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("is not a picture the player can show"), std::string::npos)
      << refused.err;
  // As with the other refusals, a failed pack leaves nothing at the output path.
  EXPECT_FALSE(fs::exists(root_ / "pictures" / "refused"));
}

}  // namespace
