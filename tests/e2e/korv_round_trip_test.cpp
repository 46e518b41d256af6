// korv dump --json and korv build of what it printed, twice over: every top-level record
// of a document comes back byte for byte (Kelp4's document, and variants of it with the
// editing host's record, without a creator record, with a folder of its own flags), and
// a stored record that does not load is one line, not a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kKelp4Document = KELP4_DOCUMENT;
constexpr std::size_t kMagicLength = 14;

using BytesC = std::string;

struct RecordC {
  std::uint32_t id = 0;
  BytesC bytes;  // header included
};

std::uint32_t read_u32(const BytesC& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

void put_u32(BytesC& bytes, std::uint32_t value) {
  bytes.append(reinterpret_cast<const char*>(&value), 4);
}

BytesC record(std::uint32_t id, std::uint32_t version, const BytesC& data) {
  BytesC bytes;
  put_u32(bytes, id);
  put_u32(bytes, version);
  put_u32(bytes, static_cast<std::uint32_t>(12 + data.size()));
  return bytes + data;
}

std::vector<RecordC> top_level_records(const BytesC& document) {
  std::vector<RecordC> records;
  for (std::size_t at = kMagicLength; at + 12 <= document.size();) {
    const std::uint32_t size = read_u32(document, at + 8);
    if (size < 12 || at + size > document.size()) {
      ADD_FAILURE() << "a damaged record at " << at;
      break;
    }
    records.push_back({read_u32(document, at), document.substr(at, size)});
    at += size;
  }
  return records;
}

class KorvRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("korv_round_trip_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_TRUE(fs::is_regular_file(kKelp4Document)) << kKelp4Document;
    kelp4_ = e2e::read_text_file(kKelp4Document);
    records_ = top_level_records(kelp4_);
    ASSERT_FALSE(records_.empty());
    ASSERT_EQ(records_.front().id, 0x3000u) << "Kelp4's document starts with its creator record";
  }
  void TearDown() override { fs::remove_all(folder_); }

  e2e::ProcessResultC korv(const std::vector<std::string>& arguments) {
    return e2e::run_process(folder_, KORV_BIN_DIR "/korv", arguments, e2e::headless_env(),
                            std::chrono::seconds(120));
  }
  void write(const std::string& name, const BytesC& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  // Dumps name and builds the dump as out; the dump's text is returned.
  std::string dump_and_build(const std::string& name, const std::string& out) {
    const e2e::ProcessResultC dumped = korv({"dump", name, "--json"});
    EXPECT_EQ(dumped.exit_code, 0) << dumped.err;
    write(out + ".json", dumped.out);
    const e2e::ProcessResultC built = korv({"build", out + ".json", "-o", out});
    EXPECT_EQ(built.exit_code, 0) << built.err;
    EXPECT_EQ(built.err, "");
    return dumped.out;
  }

  fs::path folder_;
  BytesC kelp4_;
  std::vector<RecordC> records_;
};

// The editing host's record as stored documents carry it: an empty 0x6001 and a 0x6002
// of 6 bytes.
BytesC host_state_record() {
  return record(0x6000, 0x10001, record(0x6001, 1, "") + record(0x6002, 1, BytesC("\x01\x02\x03\x00\xfe\x7f", 6)));
}

// A folder record whose flags are not the ones a new document's folders get (0x11).
BytesC folder_record(std::uint32_t flags) {
  BytesC data;
  put_u32(data, flags);
  put_u32(data, 0xffffffffu);  // parent -1: the top level
  data += BytesC("\x04\x00", 2) + "pics";
  return record(0x1000, 0x10001, data);
}

TEST_F(KorvRoundTripTest, EveryTopLevelRecordSurvivesDumpAndBuildTwice) {
  const BytesC magic = kelp4_.substr(0, kMagicLength);
  BytesC after_creator;
  for (std::size_t i = 1; i < records_.size(); ++i) {
    after_creator += records_[i].bytes;
  }
  // Where the last file record ends: a folder added there keeps the file indexes.
  std::size_t files_end = 0;
  for (std::size_t i = 0, at = kMagicLength; i < records_.size(); at += records_[i].bytes.size(), ++i) {
    if (records_[i].id == 0x1000) {
      files_end = at + records_[i].bytes.size();
    }
  }
  ASSERT_GT(files_end, 0u);
  struct Case {
    const char* what;
    BytesC document;
  };
  const Case cases[] = {
      {"Kelp4's document as built", kelp4_},
      {"with the editing host's record", magic + records_.front().bytes + host_state_record() + after_creator},
      {"without a creator record", magic + after_creator},
      {"without a creator record, with the host's record", magic + host_state_record() + after_creator},
      {"a creator of bytes above 127", magic + record(0x3000, 0x10001, BytesC("\x03\x00\xe9t\xff", 5)) + after_creator},
      {"a folder of flags 0x5", kelp4_.substr(0, files_end) + folder_record(0x5) + kelp4_.substr(files_end)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("original.dmo", c.document);
    const std::string first = dump_and_build("original.dmo", "once.dmo");
    const std::string second = dump_and_build("once.dmo", "twice.dmo");
    const BytesC once = e2e::read_text_file(folder_ / "once.dmo");
    const BytesC twice = e2e::read_text_file(folder_ / "twice.dmo");
    // Record by record first, so a difference names the record kind.
    const std::vector<RecordC> original = top_level_records(c.document);
    const std::vector<RecordC> rebuilt = top_level_records(once);
    ASSERT_EQ(rebuilt.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
      EXPECT_EQ(rebuilt[i].id, original[i].id) << "record " << i;
      EXPECT_TRUE(rebuilt[i].bytes == original[i].bytes) << "record " << i << " (0x" << std::hex << original[i].id << ")";
    }
    EXPECT_TRUE(once == c.document);
    EXPECT_TRUE(twice == c.document);
    json first_text = json::parse(first);
    json second_text = json::parse(second);
    first_text.erase("document");
    second_text.erase("document");
    EXPECT_EQ(first_text, second_text);
  }
}

// What the dump shows of the records the player skips.
TEST_F(KorvRoundTripTest, DumpShowsTheCreatorAndTheHostsRecord) {
  write("host.dmo", kelp4_.substr(0, kMagicLength) + host_state_record() + kelp4_.substr(kMagicLength + records_.front().bytes.size()));
  const e2e::ProcessResultC dumped = korv({"dump", "host.dmo", "--json"});
  ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
  const json text = json::parse(dumped.out);
  EXPECT_TRUE(text["creator"].is_null());
  // 0x6001 (12 bytes of header) and 0x6002 (12 + 6) in base64.
  EXPECT_EQ(text["host_state"], json::parse(R"({"version": "0x00010001",
    "stored": "AWAAAAEAAAAMAAAAAmAAAAEAAAASAAAAAQIDAP5/"})"));
}

// Mistakes in the records the player skips, and stored bytes that do not load: one
// line each, and the object that failed is released once (the sanitizer build checks).
TEST_F(KorvRoundTripTest, DumpFormMistakesGiveOneLine) {
  write("kelp4.dmo", kelp4_);
  const e2e::ProcessResultC dumped = korv({"dump", "kelp4.dmo", "--json"});
  ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
  const json text = json::parse(dumped.out);
  ASSERT_FALSE(text["files"].empty());
  ASSERT_FALSE(text["scene"]["layers"].empty());
  ASSERT_FALSE(text["scene"]["layers"][0]["effects"].empty());
  // Stored bytes cut short: "AAAA" is three zero bytes, no chunk a class can read.
  const char* const kCut = "AAAA";
  struct Case {
    const char* what;
    const char* pointer;  // JSON pointer of the member to change
    json value;
    const char* expected;
  };
  const Case cases[] = {
      {"an importer's stored bytes cut short", "/files/0/stored", kCut,
       "$.files[0].stored: the stored bytes do not load"},
      {"an effect's stored bytes cut short", "/scene/layers/0/effects/0/stored", kCut,
       "$.scene.layers[0].effects[0].stored: the stored bytes do not load"},
      {"the creator a number", "/creator", 7, "$.creator: expected a string, found a number"},
      {"the host's record not base64", "/host_state", json::parse(R"({"version": "0x00010001", "stored": "!"})"),
       "$.host_state.stored: expected base64 text"},
      {"the host's record without a version", "/host_state", json::parse(R"({"stored": ""})"),
       "$.host_state.version: missing"},
      {"a file's flags saying it is a folder", "/files/0/flags", 1,
       "$.files[0].flags: expected bit 0 clear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json edited = text;
    edited[json::json_pointer(c.pointer)] = c.value;
    write("edited.json", edited.dump());
    const e2e::ProcessResultC built = korv({"build", "edited.json", "-o", "edited.dmo"});
    EXPECT_EQ(built.exit_code, 1);
    const std::vector<std::string> lines = e2e::text_lines(built.err);
    ASSERT_EQ(lines.size(), 1u) << built.err;
    EXPECT_NE(lines[0].find(std::string("korv build: edited.json: ") + c.expected), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(folder_ / "edited.dmo"));
  }
}

}  // namespace
