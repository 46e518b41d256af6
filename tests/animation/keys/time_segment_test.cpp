/*
 * Tests time segments, whose sorted marks, taken in pairs, switch a range on and off. A segment
 * has one offset that is added to its stored mark times, so the tests keep apart the time a mark
 * stores and the time the segment reports for it. Saved bytes, older and damaged documents, deep
 * copies and snapshots that share marks are checked as well.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/keys/time_segment.h"
#include "tests/animation/keys/chunk_buffer.h"

namespace {

// The offset is set last on purpose: add_key subtracts the current offset, so with the offset
// still at its initial 0 the marks are stored exactly as given, and the offset then moves them
// all.
ModulePtr<TimeSegmentC> make_segment(i32 offset, const std::vector<i32>& marks) {
  ModulePtr<TimeSegmentC> segment(TimeSegmentC::create_new());
  for (const i32 mark : marks) {
    segment->add_key(mark);
  }
  segment->set_offset(offset);
  return segment;
}

struct ActiveCase {
  i32 offset;
  std::vector<i32> marks;
  i32 time;
  bool active;
};

// A range includes its first mark and excludes its second: 10 and 20 are active from 10 to 19, and
// with offset 5 from 15 to 24.
TEST(TimeSegment, ActiveRangesArePairsOfMarks) {
  const ActiveCase cases[] = {
      {0, {10, 20, 30}, 9, false},
      {0, {10, 20, 30}, 10, true},
      {0, {10, 20, 30}, 19, true},
      {0, {10, 20, 30}, 20, false},
      {0, {10, 20, 30}, 30, false},  // a trailing mark opens no range
      {0, {10, 20, 30}, 1000, false},
      {0, {10, 20, 30, 40}, 35, true},
      {0, {10, 20, 30, 40}, 25, false},
      {5, {10, 20, 30}, 14, false},  // the offset moves every mark
      {5, {10, 20, 30}, 15, true},
      {5, {10, 20, 30}, 24, true},
      {5, {10, 20, 30}, 25, false},
      {0, {}, 0, false},
      {0, {7}, 7, false},
  };
  for (const ActiveCase& c : cases) {
    auto segment = make_segment(c.offset, c.marks);
    EXPECT_EQ(segment->is_active(c.time), c.active)
        << "offset " << c.offset << " time " << c.time;
  }
}

TEST(TimeSegment, MarkTimesAreStoredWithoutTheOffset) {
  ModulePtr<TimeSegmentC> segment(TimeSegmentC::create_new());
  segment->set_offset(100);
  KeyC* late = segment->add_key(150);
  KeyC* early = segment->add_key(120);
  // The key itself reports the stored time, 150 - 100 = 50, while the segment's own calls take and
  // return times with the offset added. That is why find_key finds it at 150 and not at 50.
  EXPECT_EQ(late->get_time(), 50);
  EXPECT_EQ(segment->get_key(0), early);
  EXPECT_EQ(segment->get_key_time(0), 120);
  EXPECT_EQ(segment->find_key(150), late);
  EXPECT_EQ(segment->find_key(50), nullptr);

  // Sorting changes the index but not the key object, so early is still valid at index 1, now
  // storing 200 - 100 = 100. A caller that keeps an index has to look it up again.
  segment->set_key_time(0, 200);  // moves past the other mark and is sorted again
  EXPECT_EQ(segment->get_key(1), early);
  EXPECT_EQ(early->get_time(), 100);
  EXPECT_EQ(segment->get_key_time(1), 200);
}

// Reads outside the list give null or 0, and writes and deletes do nothing, for negative indexes
// as well as for those past the end.
TEST(TimeSegment, IndexesOutOfRangeAreRefused) {
  auto segment = make_segment(0, {10, 20});
  EXPECT_EQ(segment->get_key(-1), nullptr);
  EXPECT_EQ(segment->get_key(2), nullptr);
  EXPECT_EQ(segment->get_key_time(5), 0);
  segment->set_key_time(2, 99);
  segment->delete_key(-3);
  segment->delete_key(2);
  ASSERT_EQ(segment->get_key_count(), 2);
  segment->delete_key(0);
  ASSERT_EQ(segment->get_key_count(), 1);
  EXPECT_EQ(segment->get_key_time(0), 20);
}

TEST(TimeSegment, SaveWritesTheDocumentedBytesAndLoadsThemBack) {
  auto segment = make_segment(-7, {10, 20, 30});
  // KEY_EDITOR is set only to show that saving drops it: the expected flags byte below holds
  // KEY_LINEAR alone.
  segment->get_key(1)->set_flags(KEY_EDITOR | KEY_LINEAR);
  BufferChunkSaver saver;
  ASSERT_EQ(segment->save(&saver), CHUNK_OK);
  ByteBuilder expected;
  expected.chunk(0x1000, 2, ByteBuilder().i32(-7).build());
  // Marks are stored without the offset applied later: add_key stored 10, 20, 30
  // while the offset was 0.
  expected.chunk(0x2000, 2, ByteBuilder().u8(2).i32(10).u8(0).build());
  expected.chunk(0x2000, 2, ByteBuilder().u8(2).i32(20).u8(KEY_LINEAR).build());
  expected.chunk(0x2000, 2, ByteBuilder().u8(2).i32(30).u8(0).build());
  EXPECT_EQ(saver.bytes(), expected.build());

  BufferChunkLoader loader(saver.bytes());
  ModulePtr<TimeSegmentC> loaded(TimeSegmentC::create_new());
  ASSERT_EQ(loaded->load(&loader), CHUNK_OK);
  BufferChunkSaver again;
  loaded->save(&again);
  EXPECT_EQ(again.bytes(), expected.build());
  // With offset -7 the marks 10 and 20 act at 3 and 13, so 5 is inside the range and 13 is already
  // past it.
  EXPECT_TRUE(loaded->is_active(5));
  EXPECT_FALSE(loaded->is_active(13));
}

TEST(TimeSegment, OlderRecordVersionsLoad) {
  const Bytes document =
      ByteBuilder()
          .chunk(0x1000, 1, ByteBuilder().i32(40).u32v(0xDEADBEEF).build())
          // Key record version 1: a count of 3 skips 12 bytes before the time.
          .chunk(0x2000, 1,
                 ByteBuilder().u8(1).u8(3).i32(-1).i32(-1).i32(-1).i32(90).u8(KEY_HOLD).build())
          .chunk(0x2000, 2, ByteBuilder().u8(2).i32(60).u8(0).build())
          // Version 0 reads nothing more: a mark at 0.
          .chunk(0x2000, 2, ByteBuilder().u8(0).i32(77).u8(0).build())
          .chunk(0x2000, 3, ByteBuilder().u8(2).i32(5).u8(0).build())  // unknown chunk version
          .build();
  BufferChunkLoader loader(document);
  ModulePtr<TimeSegmentC> segment(TimeSegmentC::create_new());
  // The extra four bytes after the offset are ignored, and the chunk of version 3 is skipped
  // without an error. The three marks left are stored in the document as 90, 60 and 0 and come out
  // sorted. Their own times do not include the offset of 40.
  ASSERT_EQ(segment->load(&loader), CHUNK_OK);
  EXPECT_EQ(segment->get_offset(), 40);
  ASSERT_EQ(segment->get_key_count(), 3);
  EXPECT_EQ(segment->get_key(0)->get_time(), 0);
  EXPECT_EQ(segment->get_key(1)->get_time(), 60);
  EXPECT_EQ(segment->get_key(2)->get_time(), 90);
  EXPECT_EQ(segment->get_key(2)->get_flags(), KEY_HOLD);
}

// A read past the end of a chunk fails the whole load, even when an intact mark follows it, as in
// the first document. The last one has a single byte where the four-byte offset belongs.
TEST(TimeSegment, DamagedMarkIsALoadError) {
  const Bytes cases[] = {
      // A count of 255 claims 1020 bytes in a chunk of 11.
      ByteBuilder()
          .chunk(0x2000, 2, ByteBuilder().u8(1).u8(255).i32(0).i32(0).u8(0).build())
          .chunk(0x2000, 2, ByteBuilder().u8(2).i32(60).u8(0).build())
          .build(),
      ByteBuilder().chunk(0x2000, 2, ByteBuilder().u8(1).u8(255).i32(0).build()).build(),
      ByteBuilder().chunk(0x1000, 2, ByteBuilder().u8(1).build()).build(),
  };
  for (const Bytes& document : cases) {
    BufferChunkLoader loader(document);
    ModulePtr<TimeSegmentC> segment(TimeSegmentC::create_new());
    EXPECT_EQ(segment->load(&loader), CHUNK_READ_ERROR);
    // The answer is not checked; a segment must simply still accept calls after a failed load.
    segment->is_active(0);
  }
}

TEST(TimeSegment, CopyIsDeepAndRestoreShares) {
  auto source = make_segment(3, {10, 20});
  ModulePtr<TimeSegmentC> copy(TimeSegmentC::create_new());
  // This mark must be gone after the copy, which replaces the marks instead of adding to them.
  copy->add_key(99);
  copy->copy(source.get());
  EXPECT_EQ(copy->get_offset(), 3);
  ASSERT_EQ(copy->get_key_count(), 2);
  EXPECT_NE(copy->get_key(0), source->get_key(0));
  EXPECT_EQ(copy->get_key(1)->get_time(), 20);

  // Unlike the copy, a snapshot holds the very same key objects, but does not own them.
  ModulePtr<RestorableC> snapshot(source->make_snapshot());
  auto* shared = dynamic_cast<TimeSegmentC*>(snapshot.get());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->get_key(0), source->get_key(0));
  snapshot.reset();  // releasing the snapshot leaves the marks with their owner
  EXPECT_EQ(source->get_key(1)->get_time(), 20);
}

}  // namespace
