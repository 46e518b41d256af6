/*
 * Keeps an owned list of parameters and carries it through copying, restoring, saving and loading.
 * The parameters have to be added before load, which creates none: it only fills those present,
 * matching records by parameter id and type number. The base class's name and flags travel in a
 * chunk of their own ahead of the parameters.
 */
#include "animation/gizmos/param_list_gizmo.h"

#include <new>
#include <string>
#include <vector>

#include "animation/chunk/chunk_records.h"
#include "animation/params/parameter_base.h"

ParamListGizmoC::ParamListGizmoC() = default;

ParamListGizmoC::ParamListGizmoC(RestorableC* origin) : GizmoBaseC(origin) {}

ParamListGizmoC::ParamListGizmoC(EffectBaseC* parent, const char* name, i32 id)
    : GizmoBaseC(parent, id) {
  set_name(name);
}

ParamListGizmoC* ParamListGizmoC::create_new(EffectBaseC* parent, const char* name, i32 id) {
  return new (std::nothrow) ParamListGizmoC(parent, name, id);
}

ParamListGizmoC::~ParamListGizmoC() = default;

ParamListGizmoC* ParamListGizmoC::create() { return new (std::nothrow) ParamListGizmoC(); }

ParamListGizmoC* ParamListGizmoC::create(RestorableC* origin) {
  return new (std::nothrow) ParamListGizmoC(origin);
}

void ParamListGizmoC::copy(RestorableC* source) {
  auto* gizmo = dynamic_cast<ParamListGizmoC*>(source);
  // Copying onto itself does nothing; otherwise the list would be swapped for duplicates of its
  // own entries and the old ones released.
  if (gizmo == nullptr || gizmo == this) {
    return;
  }
  GizmoBaseC::copy(gizmo);
  parameters_.duplicate_from(gizmo->parameters_, [&](ParameterBaseC* duplicate) {
    // A duplicate carries its source's parent; one that reported to the source
    // gizmo must report to this one, which owns it.
    if (duplicate->get_parent() == gizmo) {
      duplicate->set_parent(this);
    }
  });
}

void ParamListGizmoC::restore(RestorableC* source) {
  auto* gizmo = dynamic_cast<ParamListGizmoC*>(source);
  if (gizmo == nullptr) {
    return;
  }
  GizmoBaseC::restore(gizmo);
  parameters_.share(gizmo->parameters_);
}

u32 ParamListGizmoC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->begin_chunk(GIZMO_CHUNK_BASE, PARAM_CHUNK_VERSION));
  status.keep(GizmoBaseC::save(saver));
  status.keep(saver->end_chunk());
  for (ParameterBaseC* parameter : parameters_) {
    // The parameter's id is part of the chunk number, so parameter 3 goes to 0x2003. The type
    // number leads the record because load has to check it before the parameter reads the rest.
    status.keep(saver->begin_chunk(GIZMO_CHUNK_PARAMETER + static_cast<u32>(parameter->get_id()),
                                   PARAM_CHUNK_VERSION));
    status.keep(saver->write_value(static_cast<u32>(parameter->get_type())));
    status.keep(parameter->save(saver));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 ParamListGizmoC::load(ChunkLoaderC* loader) {
  // One record per parameter: a repeated one would fill the same controller again.
  std::vector<bool> loaded(parameters_.size(), false);
  return read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (id == GIZMO_CHUNK_BASE) {
      return version == PARAM_CHUNK_VERSION ? GizmoBaseC::load(loader) : CHUNK_OK;
    }
    if (id < GIZMO_CHUNK_PARAMETER) {
      return CHUNK_OK;
    }
    // The first parameter with the id takes the record: 0x2003 goes to the one whose id is 3. If
    // none has it, the record is skipped.
    for (size_t i = 0; i < parameters_.size(); ++i) {
      ParameterBaseC* parameter = parameters_[i];
      if (GIZMO_CHUNK_PARAMETER + static_cast<u32>(parameter->get_id()) != id) {
        continue;
      }
      u32 type = 0;
      if (const u32 read = loader->read_value(type); read != CHUNK_OK) {
        return read;
      }
      // This test comes before the one for repeats and does not mark the entry, so a later record
      // of the right type can still be loaded.
      if (type != static_cast<u32>(parameter->get_type())) {
        return CHUNK_OK;
      }
      if (loaded[i]) {
        const std::string text = std::string("Gizmo \"") + get_name() +
                                 "\" holds more than one record of parameter \"" +
                                 parameter->get_name() + "\".";
        loader->add_error(text.c_str());
        return CHUNK_READ_ERROR;
      }
      loaded[i] = true;
      return parameter->load(loader);
    }
    return CHUNK_OK;
  });
}

i32 ParamListGizmoC::get_parameter_count() { return static_cast<i32>(parameters_.size()); }

ParameterBaseC* ParamListGizmoC::get_parameter(i32 index) {
  if (index < 0 || index >= get_parameter_count()) {
    return nullptr;
  }
  return parameters_[static_cast<size_t>(index)];
}

// The parent is not set here: a parameter reports its changes to this gizmo only if it was created
// with it as parent or given it through set_parent.
void ParamListGizmoC::add_parameter(ParameterBaseC* parameter) {
  if (parameter != nullptr) {
    parameters_.push_back(parameter);
  }
}

// The removed pointer is not returned, so a caller that is to own it has to fetch it with
// get_parameter first.
void ParamListGizmoC::remove_parameter(i32 index) {
  if (index >= 0 && index < get_parameter_count()) {
    parameters_.take(static_cast<size_t>(index));
  }
}

ParameterBaseC* ParamListGizmoC::find_parameter(i32 id) {
  for (ParameterBaseC* parameter : parameters_) {
    if (parameter->get_id() == id) {
      return parameter;
    }
  }
  return nullptr;
}
