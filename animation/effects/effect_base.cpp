/*
 * Holds the state common to effects and moves it between objects and chunk streams. copy and
 * restore both go through copy_fields and differ in how they treat the time segment. save and load
 * handle name, flags and segment in one fixed order without a header of their own, so a change to
 * one needs the same change in the other.
 */
#include "animation/effects/effect_base.h"

#include "animation/keys/time_segment.h"
#include "animation/chunk/chunk_records.h"

EffectBaseC::EffectBaseC() : time_segment_(*this, TimeSegmentC::create_new()) {}

// Creates no time segment, unlike the default constructor; save and load therefore test
// time_segment_ before using it.
EffectBaseC::EffectBaseC(RestorableC* origin) : RestorableC(origin) {}

EffectBaseC::~EffectBaseC() = default;

void EffectBaseC::copy_fields(EffectBaseC* source) {
  name_ = source->name_;
  flags_ = source->flags_;
  extra_value_ = source->extra_value_;
}

void EffectBaseC::copy(RestorableC* source) {
  auto* effect = dynamic_cast<EffectBaseC*>(source);
  if (effect == nullptr) {
    return;
  }
  copy_fields(effect);
  time_segment_.copy_from(effect->time_segment_);
}

void EffectBaseC::restore(RestorableC* source) {
  auto* effect = dynamic_cast<EffectBaseC*>(source);
  if (effect == nullptr) {
    return;
  }
  copy_fields(effect);
  time_segment_.share(effect->time_segment_);
}

u32 EffectBaseC::save(ChunkSaverC* saver) {
  WriteStatus status;
  // Cut to 255 characters so that load's 256-byte buffer still has room for the zero: a
  // 300-character name is stored as 255, whereas 256 characters would need 257 bytes and fail with
  // read error 5.
  status.keep(saver->write_string(name_.substr(0, kNameBufferSize - 1).c_str()));
  status.keep(saver->write_value(flags_));
  if (time_segment_) {
    status.keep(time_segment_->save(saver));
  }
  return status.get();
}

u32 EffectBaseC::load(ChunkLoaderC* loader) {
  char name[kNameBufferSize];
  u32 result = loader->read_string(name, kNameBufferSize);
  if (result != CHUNK_OK) {
    return result;
  }
  name_ = name;
  result = loader->read_value(flags_);
  if (result != CHUNK_OK || !time_segment_) {
    return result;
  }
  result = time_segment_->load(loader);
  // CHUNK_END is the normal end of a record loop, so it counts as success here; other codes reach
  // the caller unchanged.
  return result == CHUNK_END ? CHUNK_OK : result;
}

void EffectBaseC::set_name(const char* name) { name_ = name != nullptr ? name : ""; }
const char* EffectBaseC::get_name() { return name_.c_str(); }

void EffectBaseC::set_flags(u32 flags) { flags_ = flags; }
void EffectBaseC::add_flags(u32 flags) { flags_ |= flags; }
void EffectBaseC::remove_flags(u32 flags) { flags_ &= ~flags; }
void EffectBaseC::toggle_flags(u32 flags) { flags_ ^= flags; }
u32 EffectBaseC::get_flags() { return flags_; }

TimeSegmentC* EffectBaseC::get_time_segment() { return time_segment_.get(); }

SuperClassIdC EffectBaseC::get_super_class_id() { return SuperClassIdC(SUPERCLASS_EFFECT); }

u32 EffectBaseC::update_notify(i32, i32, i32) { return 0; }
