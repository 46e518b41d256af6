// The checked field helpers: a stored count is refused before anything is allocated
// when it is negative or its elements could not fit the open chunk, and a failed list
// read leaves the list as it was (or empty, for the replacing form).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "animation/chunk/chunk_fields.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "tests/support/chunk_bytes.h"

namespace {

// A document of one chunk holding contents, opened and with that chunk open.
class OneChunk {
 public:
  explicit OneChunk(const ChunkBytes& contents) {
    bytes_.magic().chunk(1, 1, contents);
    EXPECT_EQ(loader_.open_memory(bytes_.bytes().data(), static_cast<u32>(bytes_.bytes().size()),
                                  kMagic, kMagicLength),
              CHUNK_OK);
    EXPECT_EQ(loader_.open_chunk(), CHUNK_OK);
  }
  ChunkLoaderC* loader() { return &loader_; }

 private:
  ChunkBytes bytes_;
  MemoryChunkLoaderC loader_{nullptr};
};

TEST(ChunkFields, ListCountIsCheckedAgainstTheChunk) {
  struct Case {
    const char* what;
    std::int32_t stored;
    std::uint32_t element_size;
    std::size_t bytes_after;  // bytes of the chunk after the count
    u32 status;
  };
  const Case cases[] = {
      {"no elements", 0, 4, 0, CHUNK_OK},
      {"elements that fill the chunk", 3, 4, 12, CHUNK_OK},
      // The chunk's size counts the count field itself: 4 + 8 bytes hold 3 elements of 4.
      {"the count field counts toward the chunk", 3, 4, 8, CHUNK_OK},
      {"one element too many", 4, 4, 8, CHUNK_READ_ERROR},
      {"a negative count", -1, 4, 64, CHUNK_READ_ERROR},
      {"a product past 32 bits does not wrap", 0x40000001, 4, 64, CHUNK_READ_ERROR},
      {"large elements", 2, 0x80000000u, 64, CHUNK_READ_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneChunk chunk(ChunkBytes().u32(static_cast<std::uint32_t>(c.stored)).fill(c.bytes_after));
    std::uint32_t count = 12345;
    EXPECT_EQ(read_list_count(chunk.loader(), c.element_size, count), c.status);
    EXPECT_EQ(count, c.status == CHUNK_OK ? static_cast<std::uint32_t>(c.stored) : 12345u);
  }
}

TEST(ChunkFields, ListsAreReadWholeOrNotAtAll) {
  {
    SCOPED_TRACE("an integer list is appended");
    OneChunk chunk(ChunkBytes().u32(2).u32(7).u32(9));
    std::vector<std::int32_t> list{1};
    EXPECT_EQ(read_int_list(chunk.loader(), list), CHUNK_OK);
    EXPECT_EQ(list, (std::vector<std::int32_t>{1, 7, 9}));
  }
  {
    SCOPED_TRACE("a float list of pairs replaces what was there");
    const float values[] = {1.5f, 2.5f, 3.5f, 4.5f};
    OneChunk chunk(ChunkBytes().u32(2).raw(values, sizeof values));
    std::vector<float> list{9.0f};
    EXPECT_EQ(read_float_list(chunk.loader(), 2, list), CHUNK_OK);
    EXPECT_EQ(list, (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}));
  }
  {
    SCOPED_TRACE("a count beyond the chunk allocates nothing and keeps the list");
    OneChunk chunk(ChunkBytes().u32(1000).u32(7));
    std::vector<std::int32_t> list{1};
    EXPECT_EQ(read_int_list(chunk.loader(), list), CHUNK_READ_ERROR);
    EXPECT_EQ(list, (std::vector<std::int32_t>{1}));
  }
  {
    SCOPED_TRACE("a float list that fails is left empty");
    OneChunk chunk(ChunkBytes().u32(5).u32(7));
    std::vector<float> list{9.0f};
    EXPECT_EQ(read_float_list(chunk.loader(), 3, list), CHUNK_READ_ERROR);
    EXPECT_TRUE(list.empty());
  }
}

}  // namespace
