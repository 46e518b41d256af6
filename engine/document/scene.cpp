/*
 * Holds a scene's layers, labels and settings, stores them as chunk records and finds the effects
 * active at a given time. Evaluation converts scene time to layer time and then to effect time,
 * walking layers and effects from last to first. Labels are kept to one per time, the latest
 * winning, while their order by time is set only by sort_labels, which a complete load calls.
 * Copying duplicates the layers and restoring shares them, and both take the remaining fields
 * through copy_settings.
 */
#include "engine/document/scene.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "animation/effects/effect_base.h"
#include "animation/keys/time_segment.h"
#include "animation/chunk/chunk_records.h"
#include "engine/document/document_format.h"
#include "engine/document/layer.h"

namespace {

// Frame times less the segment offsets: i32 arithmetic that wraps like the stored
// values do, without the undefined overflow of plain int arithmetic.
i32 time_minus(i32 time, i32 offset) {
  // Unsigned subtraction wraps: 600 less 200 gives 400, and the lowest i32 less 1 gives
  // 2147483647.
  return static_cast<i32>(static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(offset));
}

// What add_label applied to every label in turn leaves: the last label of each time,
// ordered by where that last one stands. Linear, so a document with very many labels
// cannot make loading quadratic.
void keep_last_label_per_time(std::vector<SceneLabelC>& labels) {
  // Maps each time to the index of its last label. Times 10, 20, 10 give 10 -> 2 and 20 -> 1, so
  // index 0 is dropped and the result is 20, 10.
  std::unordered_map<i32, std::size_t> last;
  last.reserve(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    last[labels[i].time] = i;
  }
  // As many times as labels means no duplicates, so the list can stay as it is.
  if (last.size() == labels.size()) {
    return;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (last[labels[i].time] == i) {
      // Skips moving a label onto itself, which could lose its name.
      if (kept != i) {
        labels[kept] = std::move(labels[i]);
      }
      ++kept;
    }
  }
  labels.resize(kept);
}

}  // namespace

SceneC* SceneC::create_new() { return new (std::nothrow) SceneC(); }

SceneC* SceneC::create() { return create_new(); }

SceneC* SceneC::create(RestorableC* origin) { return new (std::nothrow) SceneC(origin); }

SceneC::SceneC() = default;

SceneC::SceneC(RestorableC* origin) : RestorableC(origin) {}

SceneC::~SceneC() = default;

// Serves both copy and restore, so a new scene field has to be added here or duplicates and undo
// will lose it. The layers are left to the callers, which treat them differently.
void SceneC::copy_settings(const SceneC& source) {
  name_ = source.name_;
  beats_per_minute_ = source.beats_per_minute_;
  time_setting_a_ = source.time_setting_a_;
  time_setting_b_ = source.time_setting_b_;
  beat_subdivision_ = source.beat_subdivision_;
  scene_option_ = source.scene_option_;
  std::copy(std::begin(source.background_colour_), std::end(source.background_colour_),
            background_colour_);
  labels_ = source.labels_;
  // A copy that kept its own length and layout would not play like its source.
  length_ = source.length_;
  layout_width_ = source.layout_width_;
  layout_height_ = source.layout_height_;
}

void SceneC::copy(RestorableC* source) {
  auto* scene = dynamic_cast<SceneC*>(source);
  if (scene == nullptr || scene == this) {
    return;
  }
  // LayerC::copy takes over the source layer's scene pointer, so each duplicate has to be pointed
  // at this scene afterwards.
  layers_.duplicate_from(scene->layers_, [this](LayerC* duplicate) { duplicate->set_scene(this); });
  copy_settings(*scene);
}

void SceneC::restore(RestorableC* source) {
  auto* scene = dynamic_cast<SceneC*>(source);
  if (scene == nullptr || scene == this) {
    return;
  }
  layers_.share(scene->layers_);
  copy_settings(*scene);
}

// Appends without telling an undo recorder, unlike insert_layer.
void SceneC::add_layer(LayerC* layer) {
  if (layer != nullptr) {
    layer->set_scene(this);
    layers_.push_back(layer);
  }
}

void SceneC::insert_layer(u32 index, LayerC* layer) {
  if (layer == nullptr) {
    return;
  }
  if (UndoRecorderC* undo = get_undo()) {
    undo->take_added_or_removed(layer, UNDO_ADDED);
  }
  layer->set_scene(this);
  // An index past the end appends: with 3 layers, index 10 becomes 3.
  layers_.insert(std::min<std::size_t>(index, layers_.size()), layer);
}

void SceneC::remove_layer_at(u32 index) {
  if (index >= layers_.size()) {
    return;
  }
  LayerC* layer = layers_.take(index);
  // Either the recorder takes over the layer or it is released here, and the latter only if this
  // scene owns its layers rather than sharing them.
  if (UndoRecorderC* undo = get_undo()) {
    undo->take_added_or_removed(layer, UNDO_REMOVED);
  } else if (layer != nullptr && layers_.owned()) {
    layer->release();
  }
}

// Replacing a label also moves it to the end of the list, whatever its time; sort_labels brings
// back the order by time.
void SceneC::add_label(i32 time, const char* name) {
  std::erase_if(labels_, [time](const SceneLabelC& label) { return label.time == time; });
  labels_.push_back({time, name != nullptr ? name : ""});
}

void SceneC::remove_label(i32 time) {
  std::erase_if(labels_, [time](const SceneLabelC& label) { return label.time == time; });
}

// The new labels go behind the present ones, so at an equal time the new label wins, as with
// add_label. One pass over the whole list replaces a search per label.
void SceneC::add_labels(std::vector<SceneLabelC> labels) {
  labels_.insert(labels_.end(), std::make_move_iterator(labels.begin()), std::make_move_iterator(labels.end()));
  keep_last_label_per_time(labels_);
}

void SceneC::sort_labels() {
  std::stable_sort(labels_.begin(), labels_.end(),
                   [](const SceneLabelC& a, const SceneLabelC& b) { return a.time < b.time; });
}

void SceneC::set_name(const char* name) { name_ = name != nullptr ? name : ""; }

void SceneC::set_layout_size(i32 width, i32 height) {
  layout_width_ = width;
  layout_height_ = height;
}

void SceneC::set_tempo(i32 beats_per_minute, i32 beat_subdivision) {
  beats_per_minute_ = beats_per_minute;
  beat_subdivision_ = beat_subdivision;
}

void SceneC::set_time_settings(i32 a, i32 b) {
  time_setting_a_ = a;
  time_setting_b_ = b;
}

void SceneC::set_background_colour(float red, float green, float blue, float alpha) {
  background_colour_[0] = red;
  background_colour_[1] = green;
  background_colour_[2] = blue;
  background_colour_[3] = alpha;
}

i32 SceneC::initialize_effects(u32 reason, DeviceListC* device_list, TimeBaseC* time) {
  for (LayerC* layer : layers_) {
    if (layer == nullptr) {
      continue;
    }
    for (u32 e = 0; e < layer->get_effect_count(); ++e) {
      if (EffectBaseC* effect = layer->get_effect(e)) {
        effect->initialize(reason, device_list, time);
      }
    }
  }
  // Counts null entries too, although the loop skips them.
  return static_cast<i32>(layers_.size());
}

void SceneC::visit_active_effects(i32 time,
                                  const std::function<void(const ActiveEffectC&)>& visit) const {
  // The test comes before the decrement, so the unsigned index runs from the last layer down to 0
  // and an empty list is never entered.
  for (u32 n = get_layer_count(); n-- > 0;) {
    LayerC* layer = layers_[n];
    if (layer == nullptr) {
      continue;
    }
    TimeSegmentC* segment = layer->get_time_segment();
    // The layer's segment is tested in scene time. An inactive layer, or one without a segment,
    // hides all its effects.
    if (segment == nullptr || !segment->is_active(time)) {
      continue;
    }
    // At scene time 1000, a layer offset of 200 gives layer time 800, and an effect offset of 300
    // then gives the effect local time 500.
    const i32 layer_time = time_minus(time, segment->get_offset());
    for (u32 e = layer->get_effect_count(); e-- > 0;) {
      EffectBaseC* effect = layer->get_effect(e);
      if (effect == nullptr) {
        continue;
      }
      TimeSegmentC* effect_segment = effect->get_time_segment();
      // The effect's segment is tested in layer time, so moving the layer's offset moves its
      // effects along with it.
      if (effect_segment == nullptr || !effect_segment->is_active(layer_time)) {
        continue;
      }
      visit({n, e, layer, effect, time_minus(layer_time, effect_segment->get_offset())});
    }
  }
}

// Effects run in the order of the visit, so effect 0 of layer 0 comes last, on top of the state
// the others left.
void SceneC::evaluate(i32 time, DeviceListC* device_list, TimeBaseC* time_context) const {
  visit_active_effects(time, [&](const ActiveEffectC& active) {
    active.effect->eval_state(active.local_time, device_list, time_context);
  });
}

u32 SceneC::save(ChunkSaverC* saver) {
  // A failed write does not end the function early; the status gathered here is returned at the
  // end.
  WriteStatus status;
  status.keep(saver->begin_chunk(SCENE_CHUNK_SETTINGS, kSceneChunkVersion));
  status.keep(saver->write_string(name_.substr(0, kNameBufferSize - 1).c_str()));
  // load_into reads these seven values back as one block by position, so the order here must match
  // its values array: beats_per_minute_ is fourth and lands in values[3].
  for (i32 value : {layout_width_, layout_height_, length_, beats_per_minute_, beat_subdivision_,
                    time_setting_a_, time_setting_b_}) {
    status.keep(saver->write_value(value));
  }
  status.keep(saver->end_chunk());
  status.keep(saver->begin_chunk(SCENE_CHUNK_OPTION, kSceneChunkVersion));
  status.keep(saver->write_value(scene_option_));
  status.keep(saver->end_chunk());
  status.keep(saver->begin_chunk(SCENE_CHUNK_BACKGROUND, kSceneChunkVersion));
  status.keep(saver->write(background_colour_, sizeof background_colour_));
  status.keep(saver->end_chunk());
  // Written first to last because loading appends each layer, unlike the effects within a layer.
  // Null entries are not stored, so later layers move down an index when read back.
  for (LayerC* layer : layers_) {
    if (layer == nullptr) {
      continue;
    }
    status.keep(saver->begin_chunk(SCENE_CHUNK_LAYER, kSceneChunkVersion));
    status.keep(layer->save(saver));
    status.keep(saver->end_chunk());
  }
  for (const SceneLabelC& label : labels_) {
    status.keep(saver->begin_chunk(SCENE_CHUNK_LABEL, kSceneChunkVersion));
    status.keep(saver->write_string(label.name.substr(0, kNameBufferSize - 1).c_str()));
    status.keep(saver->write_value(label.time));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 SceneC::load(ChunkLoaderC* loader) { return load_into(loader, false); }

// With merge set, the settings record is passed over, so the scene keeps its name, layout, length
// and tempo. Layers and labels are added behind those already present in either mode.
u32 SceneC::load_into(ChunkLoaderC* loader, bool merge) {
  const u32 next = read_chunk_records(loader, "Load Scene", DamagedRecord::stop,
                                      [&](u32 id, u32 version) -> u32 {
    u32 result = CHUNK_OK;
    if (version == kSceneChunkVersion) {
      switch (id) {
        case SCENE_CHUNK_SETTINGS:
          if (!merge) {
            char name[kNameBufferSize];
            result = loader->read_string(name, sizeof name);
            // Read into locals first, so a record that ends early changes none of the settings.
            i32 values[7] = {};
            if (result == CHUNK_OK) {
              result = loader->read(values, sizeof values);
            }
            if (result == CHUNK_OK) {
              name_ = name;
              layout_width_ = values[0];
              layout_height_ = values[1];
              length_ = values[2];
              beats_per_minute_ = values[3];
              beat_subdivision_ = values[4];
              time_setting_a_ = values[5];
              time_setting_b_ = values[6];
            }
          }
          break;
        case SCENE_CHUNK_OPTION:
          result = loader->read_value(scene_option_);
          break;
        case SCENE_CHUNK_BACKGROUND:
          result = loader->read(background_colour_, sizeof background_colour_);
          break;
        case SCENE_CHUNK_LAYER:
          // Only a layer that could not be allocated stops the scene here.
          if (LayerC* layer = LayerC::create_new(this)) {
            // A layer that stopped part-way keeps what it read; the scene goes on.
            layer->load(loader);
            layers_.push_back(layer);
          } else {
            result = CHUNK_READ_ERROR;
          }
          break;
        case SCENE_CHUNK_LABEL: {
          char name[kNameBufferSize];
          i32 time = 0;
          result = loader->read_string(name, sizeof name);
          if (result == CHUNK_OK) {
            result = loader->read_value(time);
          }
          if (result == CHUNK_OK) {
            // Added without looking for an equal time; duplicates are settled once, after the last
            // record.
            labels_.push_back({time, name});
          }
          break;
        }
        default:
          break;
      }
    }
    return result;
  });
  // Runs before the status is checked, so a load that stopped early still leaves one label per
  // time, though unsorted. In a merge, a loaded label replaces an earlier one at the same time.
  keep_last_label_per_time(labels_);
  // CHUNK_END is the normal end of the records; any other status goes to the caller, with what was
  // read so far left in the scene.
  if (next != CHUNK_END) {
    return next;
  }
  sort_labels();
  return CHUNK_OK;
}
