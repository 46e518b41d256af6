/*
 * Holds one layer's effects and time segment, duplicates or shares them with another layer, and
 * moves them to and from chunk records. Effects enter through insert_front, for add_effect and
 * loading alike, so the newest one has index 0. Since loading therefore reverses the stored order,
 * save writes the list backwards, and the two must change together. load passes each effect record
 * to read_effect_record, which creates the object through the loader and lets it read its own
 * chunks.
 */
#include "engine/document/layer.h"

#include <new>
#include <string>

#include "animation/effects/effect_base.h"
#include "animation/keys/time_segment.h"
#include "animation/chunk/chunk_records.h"
#include "engine/document/document_format.h"

LayerC::LayerC(SceneC* scene) : time_segment_(*this, TimeSegmentC::create_new()), scene_(scene) {}

// Leaves time_segment_ empty until restore shares one, so code that uses the segment has to test
// it first, as save and load do.
LayerC::LayerC(RestorableC* origin, SceneC* scene) : RestorableC(origin), scene_(scene) {}

LayerC* LayerC::create_new(SceneC* scene) { return new (std::nothrow) LayerC(scene); }

LayerC* LayerC::create() { return create_new(scene_); }

LayerC* LayerC::create(RestorableC* origin) { return new (std::nothrow) LayerC(origin, scene_); }

LayerC::~LayerC() = default;

void LayerC::set_name(const char* name) { name_ = name != nullptr ? name : ""; }

void LayerC::copy(RestorableC* source) {
  auto* layer = dynamic_cast<LayerC*>(source);
  // The cast gives null for a null source or another type. The self test matters because copy
  // replaces this layer's own effects.
  if (layer == nullptr || layer == this) {
    return;
  }
  // In the source's order: add_effect would reverse the stack.
  effects_.duplicate_from(layer->effects_,
                          [this](EffectBaseC* copied) { copied->set_layer(this); });
  name_ = layer->name_;
  flags_ = layer->flags_;
  scene_ = layer->scene_;
  time_segment_.copy_from(layer->time_segment_);
}

void LayerC::restore(RestorableC* source) {
  auto* layer = dynamic_cast<LayerC*>(source);
  if (layer == nullptr || layer == this) {
    return;
  }
  name_ = layer->name_;
  flags_ = layer->flags_;
  scene_ = layer->scene_;
  effects_.share(layer->effects_);
  time_segment_.share(layer->time_segment_);
}

void LayerC::insert_front(EffectBaseC* effect) {
  // Loading comes through here too, so an installed recorder also receives effects read from a
  // record.
  if (UndoRecorderC* undo = get_undo()) {
    undo->take_added_or_removed(effect, UNDO_ADDED);
  }
  effects_.push_front(effect);
  effect->set_layer(this);
}

void LayerC::add_effect(EffectBaseC* effect) {
  if (effect != nullptr) {
    insert_front(effect);
  }
}

void LayerC::remove_effect_at(u32 index) {
  if (index >= effects_.size()) {
    return;
  }
  EffectBaseC* effect = effects_.take(index);
  // The recorder owns the effect once it has taken it, so releasing it here as well would end it
  // twice. Without a recorder, a list that only shares its effects must leave them to their owner.
  if (UndoRecorderC* undo = get_undo()) {
    undo->take_added_or_removed(effect, UNDO_REMOVED);
  } else if (effect != nullptr && effects_.owned()) {
    effect->release();
  }
}

u32 LayerC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->begin_chunk(LAYER_CHUNK_SETTINGS, kLayerChunkVersion));
  // Cut to leave room for the terminator in the kNameBufferSize buffer that load reads the name
  // into.
  status.keep(saver->write_string(name_.substr(0, kNameBufferSize - 1).c_str()));
  status.keep(saver->write_value(flags_));
  if (time_segment_) {
    status.keep(time_segment_->save(saver));
  }
  status.keep(saver->end_chunk());
  // Last to first: loading inserts each effect at the front, which restores this order.
  for (auto it = effects_.rbegin(); it != effects_.rend(); ++it) {
    EffectBaseC* effect = *it;
    if (effect == nullptr) {
      continue;
    }
    const char* class_name = effect->get_class_name();
    status.keep(saver->begin_chunk(LAYER_CHUNK_EFFECT, kLayerChunkVersion));
    status.keep(write_class_id(saver, effect->get_class_id()));
    status.keep(saver->write_string(
        std::string(class_name != nullptr ? class_name : "").substr(0, kNameBufferSize - 1).c_str()));
    status.keep(effect->save(saver));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 LayerC::load(ChunkLoaderC* loader) {
  const u32 next = read_chunk_records(loader, "Load Layer", DamagedRecord::stop,
                                      [&](u32 id, u32 version) -> u32 {
    // A record of another version, or with an unknown id, is passed over without an error.
    if (version != kLayerChunkVersion) {
      return CHUNK_OK;
    }
    if (id == LAYER_CHUNK_SETTINGS) {
      char name[kNameBufferSize];
      u32 result = loader->read_string(name, sizeof name);
      if (result == CHUNK_OK) {
        name_ = name;
        result = loader->read_value(flags_);
      }
      // The segment's data lies inside the settings record, directly after the flags, where save
      // puts it.
      if (result == CHUNK_OK && time_segment_) {
        result = time_segment_->load(loader);
      }
      return result;
    }
    return id == LAYER_CHUNK_EFFECT ? read_effect_record(loader) : CHUNK_OK;
  });
  return next == CHUNK_END ? CHUNK_OK : next;
}

u32 LayerC::read_effect_record(ChunkLoaderC* loader) {
  ClassIdentifierC class_id;
  char class_name[kNameBufferSize];
  u32 result = read_class_id(loader, class_id);
  if (result == CHUNK_OK) {
    result = loader->read_string(class_name, sizeof class_name);
  }
  if (result != CHUNK_OK) {
    return result;
  }
  // The static_cast relies on create_stored_object returning null for a class that is not an
  // effect.
  auto* effect =
      static_cast<EffectBaseC*>(create_stored_object(loader, class_id, StoredObjectKind::effect));
  if (effect == nullptr) {
    const std::string text = std::string("Load Layer: Effect ") + class_name +
                             class_id_text(class_id) + "cannot be created. Propably missing DLL.";
    loader->add_error(text.c_str());
    return CHUNK_READ_ERROR;
  }
  // The effect reads its chunks before insert_front makes this its layer. It is inserted even when
  // load failed, so the list owns the partly read object.
  result = effect->load(loader);
  insert_front(effect);
  // A record the effect found inconsistent while the stream stayed sound costs only
  // that record; a source that ends or fails stops the layer.
  if (!chunk_succeeded(result) && loader->get_status() == CHUNK_OK) {
    const std::string text = std::string("Load Layer: Effect ") + class_name +
                             class_id_text(class_id) +
                             " holds a damaged record, which was skipped.";
    loader->add_error(text.c_str());
    return CHUNK_OK;
  }
  return result;
}
