// SceneC: a document's visible content. A stack of layers on a timeline in ticks, the
// tempo, the layout size effects draw in, the background colour and time labels. The
// player evaluates it every frame (evaluate), the initialize pass reaches its effects
// through initialize_effects, and the document reader fills it with load_into.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "animation/object/module_object.h"
#include "animation/object/sub_object.h"
#include "engine/document/initializable_scene.h"

class DeviceListC;
class EffectBaseC;
class LayerC;
class TimeBaseC;

using i32 = std::int32_t;

struct SceneLabelC {
  i32 time = 0;
  std::string name;
};

// One effect that a frame at some scene time evaluates, in evaluation order.
struct ActiveEffectC {
  u32 layer_index = 0;
  u32 effect_index = 0;
  LayerC* layer = nullptr;
  EffectBaseC* effect = nullptr;
  // Scene time minus the layer's and the effect's segment offsets.
  i32 local_time = 0;
};

class SceneC : public RestorableC, public InitializableSceneC {
 public:
  SceneC();
  // Restore data: shares the origin's layers once restored.
  explicit SceneC(RestorableC* origin);

  static SceneC* create_new();

  SceneC* create() override;
  SceneC* create(RestorableC* origin) override;
  // Releases this scene's layers and fills it with duplicates of the source's; copies
  // every setting and the labels.
  void copy(RestorableC* source) override;
  // The same settings; shares the source's layers.
  void restore(RestorableC* source) override;
  // The scene record's contents: 0x1000, 0x1001, 0x1002, one 0x2000 per layer and one
  // 0x3000 per label.
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  // merge keeps the scene's name and settings (record 0x1000 is skipped).
  u32 load_into(ChunkLoaderC* loader, bool merge);

  u32 get_layer_count() const { return static_cast<u32>(layers_.size()); }
  // Null for an index past the stack.
  LayerC* get_layer(u32 index) const { return index < layers_.size() ? layers_[index] : nullptr; }
  // Appends the layer and takes ownership; the layer's scene becomes this one.
  void add_layer(LayerC* layer);
  // Editing: puts the layer at index (at most the count), as add_layer takes it; an
  // installed undo recorder receives it as added data first.
  void insert_layer(u32 index, LayerC* layer);
  // Takes the layer at index out: an installed undo recorder receives it as removed
  // data and owns it from then on; without one it is released. Past the list: nothing.
  void remove_layer_at(u32 index);

  // Removes every label at time, then appends (time, name).
  void add_label(i32 time, const char* name);
  // add_label for each label in turn, in time linear in their number.
  void add_labels(std::vector<SceneLabelC> labels);
  // Ascending time; labels of equal time keep their order.
  void sort_labels();
  const std::vector<SceneLabelC>& get_labels() const { return labels_; }
  // Editing: forgets the label at time, if there is one.
  void remove_label(i32 time);

  // InitializableSceneC
  i32 get_beats_per_minute() override { return beats_per_minute_; }
  i32 get_beat_subdivision() override { return beat_subdivision_; }
  i32 get_time_setting_b() override { return time_setting_b_; }
  // Every effect of every layer, both in index order; returns the number of layers.
  i32 initialize_effects(u32 reason, DeviceListC* device_list, TimeBaseC* time) override;

  // Calls visit for every effect a frame at scene time evaluates, in the frame's order:
  // layers from the last to the first, in each active layer its effects from the last
  // to the first, those whose own segment is active in layer time.
  void visit_active_effects(i32 time, const std::function<void(const ActiveEffectC&)>& visit) const;
  // One frame's evaluation: eval_state(local time) of every active effect, in order.
  void evaluate(i32 time, DeviceListC* device_list, TimeBaseC* time_context) const;

  const char* get_name() const { return name_.c_str(); }
  void set_name(const char* name);
  i32 get_length() const { return length_; }
  void set_length(i32 length) { length_ = length; }
  i32 get_layout_width() const { return layout_width_; }
  i32 get_layout_height() const { return layout_height_; }
  void set_layout_size(i32 width, i32 height);
  void set_tempo(i32 beats_per_minute, i32 beat_subdivision);
  i32 get_time_setting_a() const { return time_setting_a_; }
  void set_time_settings(i32 a, i32 b);
  i32 get_scene_option() const { return scene_option_; }
  void set_scene_option(i32 option) { scene_option_ = option; }
  const float* get_background_colour() const { return background_colour_; }
  void set_background_colour(float red, float green, float blue, float alpha);

 protected:
  ~SceneC() override;

 private:
  void copy_settings(const SceneC& source);

  std::string name_;
  SubObjectList<LayerC> layers_{*this};
  std::vector<SceneLabelC> labels_;
  i32 beats_per_minute_ = 120;
  i32 time_setting_b_ = 2;
  i32 time_setting_a_ = 4;
  i32 beat_subdivision_ = 4;
  i32 length_ = 20480;
  i32 layout_width_ = 640;
  i32 layout_height_ = 480;
  i32 scene_option_ = 0;
  float background_colour_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
