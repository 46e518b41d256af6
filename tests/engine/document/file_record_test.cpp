// The head of a file record as both of its readers see it: the flags and the parent only
// from the second version on, then a folder's name or an importer's class and name, and
// a record cut short stops at the part that ran out with what came before it kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/document/file_record.h"

namespace {

// Fields over little-endian bytes, as a document stores them.
class ByteFieldsC {
 public:
  explicit ByteFieldsC(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  bool u32(std::uint32_t& value) { return take(&value, 4); }
  bool i32(std::int32_t& value) { return take(&value, 4); }
  bool class_id(ClassIdentifierC& id) {
    // Both halves are read in one step, so a class cut after the first half leaves id as it was;
    // the case with one half expects the empty class.
    std::uint32_t halves[2] = {};
    if (!take(halves, 8)) {
      return false;
    }
    id = ClassIdentifierC(halves[0], halves[1]);
    return true;
  }
  bool text(std::string& value) {
    std::uint16_t length = 0;
    // The second check runs only once the length has been read. A text that is cut short leaves
    // value alone: textures stores a length of 8, and with two bytes cut only 6 remain.
    if (!take(&length, 2) || bytes_.size() - position_ < length) {
      return false;
    }
    value.assign(reinterpret_cast<const char*>(bytes_.data() + position_), length);
    position_ += length;
    return true;
  }

 private:
  bool take(void* out, std::size_t size) {
    // position_ never passes the end, because it moves only after a check like this, so the
    // subtraction cannot wrap below zero. On failure nothing is consumed or written.
    if (bytes_.size() - position_ < size) {
      return false;
    }
    // Copies the bytes in stored order, which gives the right number on a little-endian machine.
    std::memcpy(out, bytes_.data() + position_, size);
    position_ += size;
    return true;
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

class RecordBytesC {
 public:
  RecordBytesC& u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return *this;
  }
  RecordBytesC& text(const std::string& value) {
    // The length has two bytes, low byte first, so a text must stay below 65536 bytes.
    bytes.push_back(static_cast<std::uint8_t>(value.size()));
    bytes.push_back(static_cast<std::uint8_t>(value.size() >> 8));
    bytes.insert(bytes.end(), value.begin(), value.end());
    return *this;
  }
  RecordBytesC& cut(std::size_t count) {
    // count must not exceed the bytes there are, or the subtraction wraps. u32(0x11).u32(3).cut(1)
    // leaves 7 bytes: whole flags and three bytes of the parent.
    bytes.resize(bytes.size() - count);
    return *this;
  }
  std::vector<std::uint8_t> bytes;
};

TEST(FileRecordHead, ReadsTheFieldsItsVersionAndKindHave) {
  const std::uint32_t kMinusOne = 0xffffffffu;
  struct Case {
    const char* what;
    std::uint32_t version;
    RecordBytesC bytes;
    FileRecordPartC stop;
    bool has_flags;
    std::uint32_t flags;
    std::int32_t parent;
    bool folder;
    std::string name;
    ClassIdentifierC importer_class;
  };
  // The part named by stop may cover two fields, and what was read before the cut stays. With 3 of
  // the parent's 4 bytes the stop is flags, yet 0x11 is kept and the parent is -1; with JPEG cut
  // by one byte the stop is importer_class, and the class is kept while the name is empty.
  const Case cases[] = {
      {"a folder of the current version", kDocumentChunkVersion,
       RecordBytesC().u32(kStoredFolderFlags).u32(2).text("maps"), FileRecordPartC::complete, true,
       kStoredFolderFlags, 2, true, "maps", {}},
      {"an importer of the current version", kDocumentChunkVersion,
       RecordBytesC().u32(0).u32(kMinusOne).u32(0x11).u32(0x22).text("PNG"), FileRecordPartC::complete,
       true, 0, -1, false, "PNG", {0x11, 0x22}},
      // Its first u32 is the class's first half, whose bit 0 is no folder flag.
      {"the oldest version: class and name only", kFileRecordVersionWithoutFlags,
       RecordBytesC().u32(0x1).u32(0x22).text("TGA"), FileRecordPartC::complete, false, 0, -1, false,
       "TGA", {0x1, 0x22}},
      {"cut inside the parent", kDocumentChunkVersion, RecordBytesC().u32(0x11).u32(3).cut(1),
       FileRecordPartC::flags, true, 0x11, -1, true, "", {}},
      {"a folder's name cut short", kDocumentChunkVersion,
       RecordBytesC().u32(0x11).u32(4).text("textures").cut(2), FileRecordPartC::folder_name, true,
       0x11, 4, true, "", {}},
      {"an importer's class cut after one half", kDocumentChunkVersion,
       RecordBytesC().u32(0).u32(5).u32(0x11), FileRecordPartC::importer_class, true, 0, 5, false, "",
       {}},
      {"an importer's class name cut short", kFileRecordVersionWithoutFlags,
       RecordBytesC().u32(0x11).u32(0x22).text("JPEG").cut(1), FileRecordPartC::importer_class, false,
       0, -1, false, "", {0x11, 0x22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteFieldsC fields(c.bytes.bytes);
    // A new head for each case, so a value left from the case before cannot pass for one that was
    // read.
    FileRecordHeadC head;
    EXPECT_EQ(read_file_record_head(fields, c.version, head), c.stop);
    EXPECT_EQ(head.has_flags, c.has_flags);
    EXPECT_EQ(head.flags, c.flags);
    EXPECT_EQ(head.parent, c.parent);
    EXPECT_EQ(head.is_folder(), c.folder);
    EXPECT_EQ(head.name, c.name);
    EXPECT_TRUE(head.importer_class == c.importer_class);
  }
}

}  // namespace
