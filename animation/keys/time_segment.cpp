#include "animation/keys/time_segment.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

constexpr u32 CHUNK_SEGMENT_HEADER = 0x1000;
constexpr u32 CHUNK_MARK = 0x2000;
constexpr u32 SEGMENT_CHUNK_VERSION = 2;

// Stored mark times and the offset are i32; their sum or difference is taken in 64
// bits so that no document value can overflow, and stored back with the i32 wrap.
i32 wrapped(std::int64_t value) { return static_cast<i32>(static_cast<std::uint32_t>(value)); }

}  // namespace

TimeSegmentC::~TimeSegmentC() {
  if (get_origin() == nullptr) {
    release_marks();
  }
}

TimeSegmentC* TimeSegmentC::create_new() { return new (std::nothrow) TimeSegmentC(); }

TimeSegmentC* TimeSegmentC::create() { return create_new(); }

TimeSegmentC* TimeSegmentC::create(RestorableC* origin) {
  return new (std::nothrow) TimeSegmentC(origin);
}

void TimeSegmentC::release_marks() {
  for (KeyC* mark : marks_) {
    mark->release();
  }
  marks_.clear();
}

void TimeSegmentC::copy(RestorableC* source) {
  auto* segment = dynamic_cast<TimeSegmentC*>(source);
  if (segment == nullptr || segment == this) {
    return;
  }
  offset_ = segment->offset_;
  if (get_origin() == nullptr) {
    release_marks();
  } else {
    marks_.clear();
  }
  marks_.reserve(segment->marks_.size());
  for (KeyC* mark : segment->marks_) {
    auto* duplicate = dynamic_cast<KeyC*>(mark->duplicate());
    if (duplicate != nullptr) {
      marks_.push_back(duplicate);
    }
  }
}

void TimeSegmentC::restore(RestorableC* source) {
  auto* segment = dynamic_cast<TimeSegmentC*>(source);
  if (segment == nullptr || segment == this) {
    return;
  }
  offset_ = segment->offset_;
  marks_ = segment->marks_;
}

i32 TimeSegmentC::get_offset() { return offset_; }

void TimeSegmentC::set_offset(i32 offset) { offset_ = offset; }

i32 TimeSegmentC::get_key_count() { return static_cast<i32>(marks_.size()); }

KeyC* TimeSegmentC::get_key(i32 index) {
  if (index < 0 || static_cast<std::size_t>(index) >= marks_.size()) {
    return nullptr;
  }
  return marks_[index];
}

void TimeSegmentC::delete_key(i32 index) {
  if (index < 0 || static_cast<std::size_t>(index) >= marks_.size()) {
    return;
  }
  KeyC* mark = marks_[index];
  marks_.erase(marks_.begin() + index);
  if (UndoRecorderC* undo = get_undo(); undo != nullptr) {
    undo->take_added_or_removed(mark, UNDO_REMOVED);
  } else if (get_origin() == nullptr) {
    mark->release();
  }
}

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
  change_child(this, mark, [&] { mark->set_time(wrapped(static_cast<std::int64_t>(time) - offset_)); });
  sort_keys();
}

KeyC* TimeSegmentC::find_key(i32 time) {
  const std::int64_t stored = static_cast<std::int64_t>(time) - offset_;
  for (KeyC* mark : marks_) {
    if (mark->time() == stored) {
      return mark;
    }
  }
  return nullptr;
}

KeyC* TimeSegmentC::add_key(i32 time) {
  KeyC* mark = KeyC::create_new();
  if (mark == nullptr) {
    return nullptr;
  }
  mark->set_time(wrapped(static_cast<std::int64_t>(time) - offset_));
  marks_.push_back(mark);
  sort_keys();
  if (UndoRecorderC* undo = get_undo(); undo != nullptr) {
    undo->take_added_or_removed(mark, UNDO_ADDED);
  }
  return mark;
}

void TimeSegmentC::sort_keys() {
  std::stable_sort(marks_.begin(), marks_.end(),
                   [](const KeyC* a, const KeyC* b) { return a->time() < b->time(); });
}

bool TimeSegmentC::is_active(i32 time) {
  const std::int64_t local = static_cast<std::int64_t>(time) - offset_;
  for (std::size_t i = 0; i + 1 < marks_.size(); i += 2) {
    if (marks_[i]->time() <= local && local < marks_[i + 1]->time()) {
      return true;
    }
  }
  return false;
}

u32 TimeSegmentC::save(ChunkSaverC* saver) {
  u32 result = saver->begin_chunk(CHUNK_SEGMENT_HEADER, SEGMENT_CHUNK_VERSION);
  if (result == CHUNK_OK) {
    result = saver->write_value(offset_);
    const u32 closed = saver->end_chunk();
    if (result == CHUNK_OK) {
      result = closed;
    }
  }
  for (std::size_t i = 0; i < marks_.size() && result == CHUNK_OK; ++i) {
    result = saver->begin_chunk(CHUNK_MARK, SEGMENT_CHUNK_VERSION);
    if (result == CHUNK_OK) {
      result = marks_[i]->save(saver);
      const u32 closed = saver->end_chunk();
      if (result == CHUNK_OK) {
        result = closed;
      }
    }
  }
  return result;
}

u32 TimeSegmentC::load(ChunkLoaderC* loader) {
  u32 next = loader->open_chunk();
  while (next == CHUNK_OK) {
    const u32 id = loader->get_chunk_id();
    const u32 version = loader->get_chunk_version();
    const u32 record_start = loader->get_position();
    const u32 record_size = loader->get_chunk_size();
    u32 result = CHUNK_OK;
    if (id == CHUNK_SEGMENT_HEADER && (version == 1 || version == 2)) {
      i32 offset = 0;
      result = loader->read_value(offset);
      if (result == CHUNK_OK && version == 1) {
        std::uint32_t ignored = 0;
        result = loader->read_value(ignored);
      }
      if (result == CHUNK_OK) {
        offset_ = offset;
      }
    } else if (id == CHUNK_MARK && (version == 1 || version == 2)) {
      KeyC* mark = KeyC::create_new();
      if (mark == nullptr) {
        result = CHUNK_READ_ERROR;
      } else {
        marks_.push_back(mark);
        result = mark->load(loader);
      }
    }
    if ((result == CHUNK_OK || result == CHUNK_END) &&
        loader->get_position() - record_start > record_size) {
      loader->add_error("Load Time Segment: a record runs past the end of its chunk.");
      result = CHUNK_READ_ERROR;
    }
    const u32 closed = loader->close_chunk();
    if (result != CHUNK_OK && result != CHUNK_END) {
      return result;
    }
    if (closed != CHUNK_OK && closed != CHUNK_END) {
      return closed;
    }
    next = loader->open_chunk();
  }
  if (next != CHUNK_END) {
    return next;
  }
  sort_keys();
  return CHUNK_OK;
}
