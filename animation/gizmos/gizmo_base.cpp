/*
 * Holds the name, flags, id and owning effect that gizmos share, and hands a parameter's change on
 * to that effect together with the gizmo's id. Only name and flags are saved, so whoever builds
 * the gizmo before load supplies id and parent.
 */
#include "animation/gizmos/gizmo_base.h"

#include "animation/effects/effect_base.h"
#include "animation/chunk/chunk_records.h"

void GizmoBaseC::copy_fields(GizmoBaseC* source) {
  name_ = source->name_;
  flags_ = source->flags_;
  id_ = source->id_;
}

void GizmoBaseC::copy(RestorableC* source) {
  if (auto* gizmo = dynamic_cast<GizmoBaseC*>(source)) {
    copy_fields(gizmo);
  }
}

void GizmoBaseC::restore(RestorableC* source) {
  if (auto* gizmo = dynamic_cast<GizmoBaseC*>(source)) {
    copy_fields(gizmo);
    parent_ = gizmo->parent_;
  }
}

u32 GizmoBaseC::save(ChunkSaverC* saver) {
  WriteStatus status;
  // The cut keeps the name within what load's buffer of the same size can take, terminator
  // included.
  status.keep(saver->write_string(name_.substr(0, kNameBufferSize - 1).c_str()));
  status.keep(saver->write_value(flags_));
  return status.get();
}

u32 GizmoBaseC::load(ChunkLoaderC* loader) {
  char name[kNameBufferSize];
  u32 result = loader->read_string(name, kNameBufferSize);
  if (result != CHUNK_OK) {
    return result;
  }
  // The name is taken over before the flags are read, so a failure there leaves the new name in
  // place.
  name_ = name;
  return loader->read_value(flags_);
}

const char* GizmoBaseC::get_name() { return name_.c_str(); }
void GizmoBaseC::set_name(const char* name) { name_ = name != nullptr ? name : ""; }

u32 GizmoBaseC::update_notify(i32 param_id, i32 time) {
  return parent_ != nullptr ? parent_->update_notify(id_, param_id, time) : 0;
}

i32 GizmoBaseC::get_id() { return id_; }
void GizmoBaseC::set_id(i32 id) { id_ = id; }
EffectBaseC* GizmoBaseC::get_parent() { return parent_; }

void GizmoBaseC::set_flags(u32 flags) { flags_ = flags; }
void GizmoBaseC::add_flags(u32 flags) { flags_ |= flags; }
void GizmoBaseC::remove_flags(u32 flags) { flags_ &= ~flags; }
void GizmoBaseC::toggle_flags(u32 flags) { flags_ ^= flags; }
u32 GizmoBaseC::get_flags() { return flags_; }
