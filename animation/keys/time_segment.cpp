/*
 * Marks are stored without the offset: times coming in have it subtracted, times going out have it
 * added, so changing the offset shifts every range without touching a mark. Pairs are formed by
 * position in the list, so adding or retiming a mark sorts the list again. Saving writes a header
 * chunk with the offset, then a chunk per mark; loading collects the marks and sorts them at the
 * end.
 */
#include "animation/keys/time_segment.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "animation/chunk/chunk_records.h"

namespace {

constexpr u32 CHUNK_SEGMENT_HEADER = 0x1000;
constexpr u32 CHUNK_MARK = 0x2000;
constexpr u32 SEGMENT_CHUNK_VERSION = 2;

// Stored mark times and the offset are i32; their sum or difference is taken in 64
// bits so that no document value can overflow, and stored back with the i32 wrap.
i32 wrapped(std::int64_t value) { return static_cast<i32>(static_cast<std::uint32_t>(value)); }

}  // namespace

TimeSegmentC::TimeSegmentC() : marks_(KeyListC::Role::own) {}

// A null origin makes an ordinary segment; with an origin the list takes the snapshot role, which
// sharing marks in restore() relies on.
TimeSegmentC::TimeSegmentC(RestorableC* origin)
    : RestorableC(origin),
      marks_(origin == nullptr ? KeyListC::Role::own : KeyListC::Role::snapshot) {}

TimeSegmentC::~TimeSegmentC() = default;

TimeSegmentC* TimeSegmentC::create_new() { return new (std::nothrow) TimeSegmentC(); }

TimeSegmentC* TimeSegmentC::create() { return create_new(); }

TimeSegmentC* TimeSegmentC::create(RestorableC* origin) {
  return new (std::nothrow) TimeSegmentC(origin);
}

void TimeSegmentC::copy(RestorableC* source) {
  auto* segment = dynamic_cast<TimeSegmentC*>(source);
  if (segment == nullptr || segment == this) {
    return;
  }
  offset_ = segment->offset_;
  marks_.copy_from(segment->marks_);
}

// Unlike copy(), this shares the mark objects themselves, so pointers to them stay meaningful
// across undo.
void TimeSegmentC::restore(RestorableC* source) {
  auto* segment = dynamic_cast<TimeSegmentC*>(source);
  if (segment == nullptr || segment == this) {
    return;
  }
  offset_ = segment->offset_;
  marks_.share(segment->marks_);
}

i32 TimeSegmentC::get_offset() { return offset_; }

void TimeSegmentC::set_offset(i32 offset) { offset_ = offset; }

i32 TimeSegmentC::get_key_count() { return static_cast<i32>(marks_.size()); }

KeyC* TimeSegmentC::get_key(i32 index) { return marks_.at(index); }

void TimeSegmentC::delete_key(i32 index) { marks_.remove(index, get_undo()); }

i32 TimeSegmentC::get_key_time(i32 index) {
  const KeyC* mark = get_key(index);
  if (mark == nullptr) {
    return 0;
  }
  return wrapped(static_cast<std::int64_t>(mark->time()) + offset_);
}

void TimeSegmentC::set_key_time(i32 index, i32 time) {
  KeyC* mark = get_key(index);
  if (mark == nullptr) {
    return;
  }
  // With an offset of 100, asking for time 250 stores 150. The sort that follows can move the
  // mark, so index may name another mark afterwards.
  change_child(this, mark, [&] { mark->set_time(wrapped(static_cast<std::int64_t>(time) - offset_)); });
  sort_keys();
}

// The difference is passed on in 64 bits, unwrapped, so a time too far from the offset can't match
// a mark by wrapping round.
KeyC* TimeSegmentC::find_key(i32 time) {
  return marks_.find_time(static_cast<std::int64_t>(time) - offset_);
}

KeyC* TimeSegmentC::add_key(i32 time) {
  KeyC* mark = KeyC::create_new();
  if (mark == nullptr) {
    return nullptr;
  }
  mark->set_time(wrapped(static_cast<std::int64_t>(time) - offset_));
  marks_.append(mark);
  sort_keys();
  if (UndoRecorderC* undo = get_undo(); undo != nullptr) {
    undo->take_added_or_removed(mark, UNDO_ADDED);
  }
  return mark;
}

void TimeSegmentC::sort_keys() { marks_.sort(); }

bool TimeSegmentC::is_active(i32 time) {
  const std::int64_t local = static_cast<std::int64_t>(time) - offset_;
  // A last mark without a partner opens no range. With marks 10, 20, 30 and offset 5, time 15 is
  // active (local 10), while 25 (local 20) and 40 (local 35) are not.
  for (std::size_t i = 0; i + 1 < marks_.size(); i += 2) {
    if (marks_[i]->time() <= local && local < marks_[i + 1]->time()) {
      return true;
    }
  }
  return false;
}

u32 TimeSegmentC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->begin_chunk(CHUNK_SEGMENT_HEADER, SEGMENT_CHUNK_VERSION));
  status.keep(saver->write_value(offset_));
  status.keep(saver->end_chunk());
  for (KeyC* mark : marks_) {
    status.keep(saver->begin_chunk(CHUNK_MARK, SEGMENT_CHUNK_VERSION));
    status.keep(mark->save(saver));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 TimeSegmentC::load(ChunkLoaderC* loader) {
  const u32 next = read_chunk_records(loader, "Load Time Segment", DamagedRecord::stop,
                                      [&](u32 id, u32 version) -> u32 {
    if (version != 1 && version != 2) {
      return CHUNK_OK;
    }
    if (id == CHUNK_SEGMENT_HEADER) {
      i32 offset = 0;
      u32 result = loader->read_value(offset);
      // Version 1 headers carry one more 32-bit value, read and dropped; offset_ changes only when
      // every read succeeded.
      if (result == CHUNK_OK && version == 1) {
        std::uint32_t ignored = 0;
        result = loader->read_value(ignored);
      }
      if (result == CHUNK_OK) {
        offset_ = offset;
      }
      return result;
    }
    if (id != CHUNK_MARK) {
      return CHUNK_OK;
    }
    KeyC* mark = KeyC::create_new();
    if (mark == nullptr) {
      return CHUNK_READ_ERROR;
    }
    marks_.append(mark);
    return mark->load(loader);
  });
  if (next != CHUNK_END) {
    return next;
  }
  // Marks join the list before their times are read, so order can only be settled here.
  sort_keys();
  return CHUNK_OK;
}
