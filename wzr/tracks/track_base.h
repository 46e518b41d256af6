// The state all four scene track classes share: keys kept sorted by time, what
// happens before the first and after the last key, and the interpolation mode; with
// the stored track record (modes chunk, then one chunk per key). Each track class adds
// its own preparation and evaluation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"
#include "wzr/scene_records.h"

// Before and after modes: hold the end key's value, or loop (3 also closes the spline).
inline constexpr std::uint8_t TRACK_HOLD = 1;
inline constexpr std::uint8_t TRACK_LOOP = 2;
inline constexpr std::uint8_t TRACK_CYCLE = 3;
// Interpolation modes.
inline constexpr std::uint8_t TRACK_LINEAR = 2;
inline constexpr std::uint8_t TRACK_TCB = 4;

template <typename KeyT>
class TrackBaseC {
 public:
  TrackBaseC() = default;
  TrackBaseC(const TrackBaseC&) = delete;
  TrackBaseC& operator=(const TrackBaseC&) = delete;
  virtual ~TrackBaseC() = default;

  std::int32_t get_key_count() const { return static_cast<std::int32_t>(keys_.size()); }
  KeyT* get_key(std::int32_t index) {
    return index >= 0 && index < get_key_count() ? &keys_[static_cast<std::size_t>(index)]
                                                 : nullptr;
  }
  const KeyT* get_key(std::int32_t index) const {
    return const_cast<TrackBaseC*>(this)->get_key(index);
  }
  void remove_key(std::int32_t index) {
    if (index >= 0 && index < get_key_count()) {
      keys_.erase(keys_.begin() + index);
    }
  }
  // Appends a key; the reference stays valid until the key list changes again.
  KeyT& new_key() { return keys_.emplace_back(); }
  void set_before(std::uint8_t mode) { before_ = mode; }
  void set_after(std::uint8_t mode) { after_ = mode; }
  std::uint8_t get_before() const { return before_; }
  std::uint8_t get_after() const { return after_; }
  std::int32_t get_first_time() const { return keys_.empty() ? 0 : keys_.front().time; }
  std::int32_t get_last_time() const { return keys_.empty() ? 0 : keys_.back().time; }
  void sort_keys() {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const KeyT& a, const KeyT& b) { return a.time < b.time; });
  }
  void set_interpolation(std::uint8_t mode) { interpolation_ = mode; }
  std::uint8_t get_interpolation() const { return interpolation_; }

  u32 save(ChunkSaverC* saver) const {
    saver->begin_chunk(0x1000, 1);
    write_u8(saver, interpolation_);
    write_u8(saver, before_);
    write_u8(saver, after_);
    u32 status = saver->end_chunk();
    for (const KeyT& key : keys_) {
      saver->begin_chunk(0x2000, 1);
      key.save(saver);
      status = saver->end_chunk();
    }
    return status;
  }

  // Appends the stored keys, then sorts and prepares the track.
  u32 load(ChunkLoaderC* loader) {
    const u32 status = wzr::load_chunks(loader, [&](u32 id, u32 version) -> u32 {
      if (version != 1) {
        return CHUNK_OK;
      }
      if (id == 0x1000) {
        read_u8(loader, interpolation_);
        read_u8(loader, before_);
        return read_u8(loader, after_);
      }
      if (id == 0x2000) {
        KeyT key;
        bool accepted = false;
        const u32 result = key.load(loader, accepted);
        if (accepted) {
          keys_.push_back(std::move(key));
        }
        return result;
      }
      return CHUNK_OK;
    });
    sort_keys();
    prepare_loaded();
    return status;
  }

 protected:
  // Preparation after loading (rotation tracks do not reduce turns then).
  virtual void prepare_loaded() = 0;

  std::vector<KeyT> keys_;
  std::uint8_t before_ = TRACK_HOLD;
  std::uint8_t after_ = TRACK_HOLD;
  std::uint8_t interpolation_ = TRACK_TCB;
};

namespace wzr {

// A track as one chunk of its owner's record, written only when the track exists.
template <typename TrackT>
void save_track_chunk(ChunkSaverC* saver, u32 id, u32 version,
                      const std::unique_ptr<TrackT>& track) {
  if (track != nullptr) {
    saver->begin_chunk(id, version);
    track->save(saver);
    saver->end_chunk();
  }
}

// Loads a track from the open chunk, replacing the owner's track.
template <typename TrackT>
u32 load_track_chunk(ChunkLoaderC* loader, std::unique_ptr<TrackT>& track) {
  auto loaded = std::make_unique<TrackT>();
  const u32 status = loaded->load(loader);
  track = std::move(loaded);
  return status;
}

}  // namespace wzr
