/*
 * Holds parameters and their chunk ids in two lists that run in step, so one position serves as
 * parameter id, index and key to the chunk id. Derived constructors fill both through add();
 * restore() replaces both from another gizmo. Saving walks chunk ids and finds the parameter for
 * each, and loading does the same with the ids met in the file, so the order in the file is free.
 * Both use the one version of the gizmo.
 */
#include "wzr/gizmos/param_table_gizmo.h"

#include <string>

#include "animation/chunk/chunk_records.h"
#include "animation/params/parameter_base.h"

// A parameter must not use this id: load() tests for the gizmo record first and would never reach
// the parameter.
inline constexpr u32 kGizmoRecordChunk = 0x1000;

ParamTableGizmoC::ParamTableGizmoC(EffectBaseC* parent, i32 id, const char* name, u32 version)
    : GizmoBaseC(parent, id), version_(version) {
  set_name(name);
}

ParamTableGizmoC::ParamTableGizmoC(RestorableC* origin, u32 version)
    : GizmoBaseC(origin), version_(version) {}

ParamTableGizmoC::~ParamTableGizmoC() = default;

void ParamTableGizmoC::add(ParameterBaseC* parameter, u32 chunk_id) {
  // Both lists must grow together, since find_by_chunk() uses an index from one in the other.
  parameters_.push_back(parameter);
  chunk_ids_.push_back(chunk_id);
}

void ParamTableGizmoC::copy(RestorableC* source) {
  auto* gizmo = dynamic_cast<ParamTableGizmoC*>(source);
  // Besides a source of another kind, this stops a gizmo from copying onto itself.
  if (gizmo == nullptr || gizmo == this) {
    return;
  }
  GizmoBaseC::copy(gizmo);
  // The copy takes the source's parent; this gizmo owns the parameter.
  parameters_.copy_counterparts(gizmo->parameters_,
                                [this](ParameterBaseC* parameter) { parameter->set_parent(this); });
}

void ParamTableGizmoC::restore(RestorableC* source) {
  auto* gizmo = dynamic_cast<ParamTableGizmoC*>(source);
  if (gizmo == nullptr) {
    return;
  }
  GizmoBaseC::restore(gizmo);
  parameters_.share(gizmo->parameters_);
  // The ids have to come along with the parameters, or the positions of the two lists would no
  // longer match. The version is not taken over; it stays as constructed.
  chunk_ids_ = gizmo->chunk_ids_;
  save_order_ = gizmo->save_order_;
}

ParameterBaseC* ParamTableGizmoC::find_by_chunk(u32 chunk_id, std::size_t& index) const {
  for (std::size_t i = 0; i < chunk_ids_.size(); ++i) {
    if (chunk_ids_[i] == chunk_id) {
      index = i;
      return parameters_[i];
    }
  }
  return nullptr;
}

u32 ParamTableGizmoC::get_parameter_chunk(i32 id) const {
  return id >= 0 && static_cast<std::size_t>(id) < chunk_ids_.size()
             ? chunk_ids_[static_cast<std::size_t>(id)]
             : 0;
}

u32 ParamTableGizmoC::save(ChunkSaverC* saver) {
  WriteStatus status;
  // No step is skipped when an earlier one reports an error, so each begin_chunk() gets its
  // end_chunk().
  status.keep(saver->begin_chunk(kGizmoRecordChunk, version_));
  status.keep(GizmoBaseC::save(saver));
  status.keep(saver->end_chunk());
  // A save order has to name each chunk id of the table: a parameter left out of it is not
  // written.
  const std::vector<u32>& order = save_order_.empty() ? chunk_ids_ : save_order_;
  for (u32 chunk_id : order) {
    std::size_t index = 0;
    ParameterBaseC* parameter = find_by_chunk(chunk_id, index);
    // An id in the save order that no parameter has is passed over without an error.
    if (parameter == nullptr) {
      continue;
    }
    status.keep(saver->begin_chunk(chunk_id, version_));
    status.keep(parameter->save(saver));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 ParamTableGizmoC::load(ChunkLoaderC* loader) {
  // One flag per table position, local to this call, so loading the gizmo again later starts
  // afresh.
  std::vector<bool> loaded(parameters_.size(), false);
  return read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    // Applies to the gizmo record too. A skipped chunk leaves its parameter with the value it had,
    // so raising the version makes older records fall back to the constructed defaults in a new
    // gizmo.
    if (version != version_) {
      return CHUNK_OK;
    }
    if (id == kGizmoRecordChunk) {
      return GizmoBaseC::load(loader);
    }
    std::size_t index = 0;
    ParameterBaseC* parameter = find_by_chunk(id, index);
    if (parameter == nullptr) {
      return CHUNK_OK;
    }
    if (loaded[index]) {
      const std::string text = std::string("Gizmo \"") + get_name() +
                               "\" holds more than one record of parameter \"" +
                               parameter->get_name() + "\".";
      loader->add_error(text.c_str());
      return CHUNK_READ_ERROR;
    }
    // Set before the parameter loads, so a record that fails to load still counts as seen.
    loaded[index] = true;
    return parameter->load(loader);
  });
}

i32 ParamTableGizmoC::get_parameter_count() { return static_cast<i32>(parameters_.size()); }

ParameterBaseC* ParamTableGizmoC::get_parameter(i32 index) {
  return index >= 0 && index < get_parameter_count()
             ? parameters_[static_cast<std::size_t>(index)]
             : nullptr;
}
