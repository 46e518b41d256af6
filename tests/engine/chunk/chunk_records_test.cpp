// The record loop every loader runs: records are visited in order, unread ones are
// skipped whole, a record whose reading runs past its chunk is a read error, and a
// damaged record either stops the loop or, for effects, costs only itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/chunk/chunk_records.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "tests/support/chunk_bytes.h"

namespace {

// What each record's handler does, by id: 1 reads its u32, 2 reads 8 bytes from a
// 4-byte record (past its end), 3 reports damage without a byte-level fault, 4 reads
// far past the end of the source; other ids are left unread.
u32 handle(ChunkLoaderC& loader, u32 id) {
  std::uint32_t value = 0;
  std::uint8_t too_much[64] = {};
  switch (id) {
    case 1:
      return loader.read_value(value);
    case 2:
      return loader.read(too_much, 8);
    case 3:
      return CHUNK_READ_ERROR;
    case 4:
      return loader.read(too_much, sizeof too_much);
    default:
      return CHUNK_OK;
  }
}

TEST(ChunkRecords, VisitsChecksAndStopsOrSkips) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> ids;  // one 4-byte record per id, in order
    DamagedRecord damaged;
    u32 result;
    std::vector<std::uint32_t> visited;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"sound records and unread ones: every record, the normal end",
       {1, 7, 1}, DamagedRecord::stop, CHUNK_END, {1, 7, 1}, {}},
      {"a record read past its chunk stops the loop with a read error",
       {1, 2, 1}, DamagedRecord::stop, CHUNK_READ_ERROR, {1, 2},
       {"Load Test: a record runs past the end of its chunk."}},
      {"a record read past its chunk is skipped like any damaged one: the stream is whole",
       {2, 1}, DamagedRecord::skip, CHUNK_READ_ERROR, {2, 1},
       {"Load Test: a record runs past the end of its chunk."}},
      {"a damaged record stops the loop", {1, 3, 1}, DamagedRecord::stop, CHUNK_READ_ERROR,
       {1, 3}, {}},
      {"a damaged record is skipped and reported once the level is read",
       {3, 1, 3, 1}, DamagedRecord::skip, CHUNK_READ_ERROR, {3, 1, 3, 1}, {}},
      {"a read past the source is a fault of the stream: no skipping",
       {1, 4, 1}, DamagedRecord::skip, CHUNK_READ_ERROR, {1, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChunkBytes bytes;
    bytes.magic();
    for (std::uint32_t id : c.ids) {
      bytes.chunk(id, 1, ChunkBytes().u32(id));
    }
    MemoryChunkLoaderC loader(nullptr);
    ASSERT_EQ(loader.open_memory(bytes.bytes().data(), static_cast<u32>(bytes.bytes().size()),
                                 kMagic, kMagicLength),
              CHUNK_OK);
    std::vector<std::uint32_t> visited;
    const u32 result = read_chunk_records(&loader, "Load Test", c.damaged, [&](u32 id, u32) {
      visited.push_back(id);
      return handle(loader, id);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(visited, c.visited);
    std::vector<std::string> errors;
    for (u32 i = 0; i < loader.get_error_count(); ++i) {
      errors.emplace_back(loader.get_error(i));
    }
    EXPECT_EQ(errors, c.errors);
  }
}

// The record after one read too far is found where the stream says, not where the
// reading stopped: nested records are checked at their own level.
TEST(ChunkRecords, NestedRecordReadTooFarIsCaughtAtItsLevel) {
  ChunkBytes bytes;
  bytes.magic().chunk(100, 1, ChunkBytes().chunk(2, 1, ChunkBytes().u32(2)).chunk(1, 1, ChunkBytes().u32(1)));
  MemoryChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open_memory(bytes.bytes().data(), static_cast<u32>(bytes.bytes().size()), kMagic,
                               kMagicLength),
            CHUNK_OK);
  std::vector<std::uint32_t> inner;
  const u32 result = read_chunk_sequence(&loader, [&](u32, u32) {
    return read_chunk_records(&loader, "Load Inner", DamagedRecord::stop, [&](u32 id, u32) {
      inner.push_back(id);
      return handle(loader, id);
    });
  });
  EXPECT_EQ(result, CHUNK_READ_ERROR);
  EXPECT_EQ(inner, (std::vector<std::uint32_t>{2}));
  ASSERT_EQ(loader.get_error_count(), 1u);
  EXPECT_STREQ(loader.get_error(0), "Load Inner: a record runs past the end of its chunk.");
}

}  // namespace
