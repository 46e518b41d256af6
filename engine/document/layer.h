// LayerC: one track of a scene's layer stack. It owns its effects (index 0 is the front
// of the list and is evaluated last) and the time segment that says when the layer is
// active in scene time; the effects' own segments are read in layer time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "animation/object/module_object.h"
#include "animation/object/sub_object.h"

class EffectBaseC;
class SceneC;
class TimeSegmentC;

using i32 = std::int32_t;

inline constexpr u32 LAYER_DEFAULT_FLAGS = 0x14;

class LayerC : public RestorableC {
 public:
  explicit LayerC(SceneC* scene = nullptr);
  // Restore data: owns nothing; restore hands it the shared effects and time segment.
  LayerC(RestorableC* origin, SceneC* scene);

  static LayerC* create_new(SceneC* scene);

  LayerC* create() override;
  LayerC* create(RestorableC* origin) override;
  // Releases this layer's effects and fills it with duplicates of the source's, in the
  // same order; copies name, flags and owning scene; copies the time segment.
  void copy(RestorableC* source) override;
  // Name, flags and owning scene; shares the source's effects and time segment.
  void restore(RestorableC* source) override;
  // The layer record's contents: 0x1000 (name, flags, time segment), then one 0x2000
  // per effect from the last to the first.
  u32 save(ChunkSaverC* saver) override;
  // Reads the layer record. A missing effect class adds an error text and stops the
  // layer with 5, keeping what was read before.
  u32 load(ChunkLoaderC* loader) override;

  u32 get_effect_count() const { return static_cast<u32>(effects_.size()); }
  // Null for an index past the list.
  EffectBaseC* get_effect(u32 index) const {
    return index < effects_.size() ? effects_[index] : nullptr;
  }
  // Puts the effect at the front (index 0), takes ownership and becomes the effect's
  // layer; an installed undo recorder receives it as added data first. Null is ignored.
  void add_effect(EffectBaseC* effect);
  // Takes the effect at index out of the list: an installed undo recorder receives it as
  // removed data and owns it from then on; without one it is released. Past the list:
  // nothing.
  void remove_effect_at(u32 index);
  TimeSegmentC* get_time_segment() const { return time_segment_.get(); }

  const char* get_name() const { return name_.c_str(); }
  void set_name(const char* name);
  u32 get_flags() const { return flags_; }
  void set_flags(u32 flags) { flags_ = flags; }
  SceneC* get_scene() const { return scene_; }
  void set_scene(SceneC* scene) { scene_ = scene; }

 protected:
  ~LayerC() override;

 private:
  void insert_front(EffectBaseC* effect);
  // One effect record: the class, then the effect's own chunks.
  u32 read_effect_record(ChunkLoaderC* loader);

  std::string name_;
  SubObject<TimeSegmentC> time_segment_{*this};
  // A deque, because loading inserts every effect at the front. Declared after the
  // time segment, so the effects end first.
  SubObjectList<EffectBaseC, std::deque<EffectBaseC*>> effects_{*this};
  u32 flags_ = LAYER_DEFAULT_FLAGS;
  SceneC* scene_ = nullptr;
};
