/*
 * Holds the state that parameters of different types share and carries the common halves of their
 * editing, saving and loading. A concrete type calls create_controller when it can be animated,
 * and later edits reach the keys through write_key_value, which nests the key's change inside the
 * controller's. Saving puts the flags, the aux value and optionally the track into one base chunk.
 * Loading reads the two fields and the track through separate calls, and a track is accepted only
 * if it fits the parameter's type.
 */
#include "animation/params/parameter_base.h"

#include <cmath>
#include <string>

#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"
#include "animation/keys/value_key.h"
#include "animation/chunk/chunk_records.h"
#include "animation/math/saturate.h"
#include "animation/params/param_types.h"

namespace {

// A controller type missing from the table counts as 0 channels, the same as files;
// CONTROLLER_COLOR gives 4.
i32 controller_channels(i32 controller_type) {
  const ParamTypeInfo* info = find_controller_type(controller_type);
  return info != nullptr ? info->channels : 0;
}

// A stored track fits a parameter when it has the parameter's value type and every
// key is of the class that type evaluates; anything else would be read as the wrong
// kind of key later.
bool controller_fits(ControllerC* controller, i32 controller_type) {
  return controller->get_type() == controller_type &&
         controller->get_channel_count() == controller_channels(controller_type) &&
         controller->keys_match_type();
}

}  // namespace

ParameterBaseC::ParameterBaseC() = default;

// The origin reaches RestorableC before controller_ is constructed, which is when the holder
// decides between owning and sharing.
ParameterBaseC::ParameterBaseC(RestorableC* origin) : RestorableC(origin) {}

// An animatable parameter starts with flags 0x280 (0x80 | 0x200) but no controller;
// create_controller has to be called separately.
ParameterBaseC::ParameterBaseC(GizmoBaseC* parent, const char* name, i32 id, i32 style,
                               bool animatable)
    : id_(id),
      style_(style),
      flags_(PARAM_FLAG_CONSTRUCTED | (animatable ? PARAM_FLAG_ANIMATABLE : 0u)),
      name_(name != nullptr ? name : ""),
      parent_(parent) {}

// Defined here because ending controller_ calls release(), which needs the complete ControllerC
// that the header only forward-declares.
ParameterBaseC::~ParameterBaseC() = default;

// Leaves controller_ alone, so a caller that wants the track copied or shared must do that itself.
void ParameterBaseC::copy_base_fields(ParameterBaseC* source) {
  id_ = source->id_;
  style_ = source->style_;
  flags_ = source->flags_;
  aux_value_ = source->aux_value_;
  parent_ = source->parent_;
  name_ = source->name_;
}

void ParameterBaseC::copy(RestorableC* source) {
  if (auto* parameter = dynamic_cast<ParameterBaseC*>(source)) {
    copy_base_fields(parameter);
  }
}

void ParameterBaseC::restore(RestorableC* source) {
  if (auto* parameter = dynamic_cast<ParameterBaseC*>(source)) {
    copy_base_fields(parameter);
  }
}

u32 ParameterBaseC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->write_value(flags_));
  status.keep(saver->write_value(aux_value_));
  return status.get();
}

u32 ParameterBaseC::load(ChunkLoaderC* loader) {
  u32 result = loader->read_value(flags_);
  if (result == CHUNK_OK) {
    result = loader->read_value(aux_value_);
  }
  return result;
}

void ParameterBaseC::set_flags(u32 flags) { flags_ = flags; }
void ParameterBaseC::add_flags(u32 flags) { flags_ |= flags; }
void ParameterBaseC::remove_flags(u32 flags) { flags_ &= ~flags; }
void ParameterBaseC::toggle_flags(u32 flags) { flags_ ^= flags; }
u32 ParameterBaseC::get_flags() { return flags_; }

// Values below 1 are raised to 1, so 0 and -5 both store 1.
void ParameterBaseC::set_aux_value(i32 value) { aux_value_ = value < 1 ? 1 : value; }
i32 ParameterBaseC::get_aux_value() { return aux_value_; }

void ParameterBaseC::set_name(const char* name) { name_ = name != nullptr ? name : ""; }
const char* ParameterBaseC::get_name() { return name_.c_str(); }

void ParameterBaseC::set_controller(ControllerC* controller) {
  controller_.exchange(controller);  // the caller keeps the previous one
}
ControllerC* ParameterBaseC::get_controller() { return controller_.get(); }

void ParameterBaseC::set_increment(float) {}
float ParameterBaseC::get_increment() { return 1.0f; }

// False means there is no range, and the outputs are left untouched.
bool ParameterBaseC::get_min_max(float*, float*) { return false; }

void ParameterBaseC::set_id(i32 id) { id_ = id; }
i32 ParameterBaseC::get_id() { return id_; }
void ParameterBaseC::set_style(i32 style) { style_ = style; }
i32 ParameterBaseC::get_style() { return style_; }
void ParameterBaseC::set_parent(GizmoBaseC* parent) { parent_ = parent; }
GizmoBaseC* ParameterBaseC::get_parent() { return parent_; }

// Releases the previous controller if owned. Restore data never releases what it holds, so a
// controller created there would leak.
void ParameterBaseC::create_controller(i32 controller_type) {
  controller_.reset(ControllerC::create_new(controller_type));
}

bool ParameterBaseC::has_keys() {
  return controller_ && controller_->get_key_count() > 0;
}

u32 ParameterBaseC::notify_parent(i32 time) {
  return parent_ != nullptr ? parent_->update_notify(id_, time) : 0;
}

void ParameterBaseC::write_key_value(i32 time, const float value[4]) {
  if (!controller_) {
    return;
  }
  KeyC* key = controller_->get_key_at_time(time);
  change_child(this, controller_.get(), [&] {
    // The key is added inside the controller's change, so that recording begins before the key
    // list grows.
    if (key == nullptr) {
      key = controller_->add_key(time);
    }
    // A missing key or one of another class fails the cast, and no value is written.
    if (auto* value_key = dynamic_cast<ValueKeyC*>(key)) {
      change_child(this, value_key, [&] { value_key->set_value(value); });
    }
    // Runs after the value is stored, so the tangents are updated from the new value.
    controller_->update_tangents();
  });
}

i32 ParameterBaseC::truncate_to_int(float value) { return truncate_to_i32(value); }

u32 ParameterBaseC::save_base_chunk(ChunkSaverC* saver, bool with_controller) {
  WriteStatus status;
  status.keep(saver->begin_chunk(PARAM_CHUNK_BASE, PARAM_CHUNK_VERSION));
  // The qualified call bypasses the concrete type's override, which writes a whole record instead
  // of these two fields.
  status.keep(ParameterBaseC::save(saver));
  if (with_controller && controller_) {
    status.keep(controller_->save(saver));
  }
  // Closes the chunk even after a failed write, keeping begin and end paired; the first failure is
  // still what gets returned.
  status.keep(saver->end_chunk());
  return status.get();
}

u32 ParameterBaseC::load_controller(ChunkLoaderC* loader, i32 controller_type,
                                    bool& already_loaded) {
  if (!controller_) {
    return CHUNK_OK;  // restore data keeps no track; the chunk is skipped
  }
  if (already_loaded) {
    // Each further track record would be merged into the keys read so far, so a
    // record repeated many times would cost a sort of every key each time.
    const std::string text = "Parameter \"" + name_ + "\" holds more than one animation track.";
    loader->add_error(text.c_str());
    return CHUNK_READ_ERROR;
  }
  // Set before reading, so a failed attempt also counts as this load's one track.
  already_loaded = true;
  const u32 result = controller_->load(loader);
  if (result != CHUNK_OK && result != CHUNK_END) {
    return result;
  }
  if (!controller_fits(controller_.get(), controller_type)) {
    const std::string text = "Parameter \"" + name_ + "\" holds a damaged animation track.";
    loader->add_error(text.c_str());
    return CHUNK_READ_ERROR;
  }
  return CHUNK_OK;
}
