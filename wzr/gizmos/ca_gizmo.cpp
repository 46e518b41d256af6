/*
 * Holds a list of parameters whose number, names and types are known only at run time, and stores
 * enough about each to rebuild it. Saving writes one chunk per parameter, with type, name and
 * style ahead of the parameter's own data, followed by a chunk for the base class. Loading reads
 * those three values first, has create_attribute_parameter make a matching object, and lets that
 * object read the rest.
 */
#include "wzr/gizmos/ca_gizmo.h"

#include <algorithm>
#include <new>
#include <string>

#include "animation/gizmos/param_list_gizmo.h"
#include "animation/chunk/chunk_records.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"
#include "wzr/text/line_scan.h"

namespace {

constexpr u32 kRecordVersion = 1;

}  // namespace

// Maps a stored type number to a new parameter with a neutral default; null tells the caller that
// the type is not supported. A type added here becomes loadable without changes to load.
ParameterBaseC* create_attribute_parameter(i32 type, GizmoBaseC* parent, const char* name, i32 id,
                                           i32 style) {
  switch (type) {
    case PARAM_TYPE_INT:
      return IntParamC::create_new(parent, name, 0, id, style, true, 0, 0, 1);
    case PARAM_TYPE_FLOAT:
      return FloatParamC::create_new(parent, name, 0.0f, id, style, true, 0.0f, 0.0f, 0.01f);
    case PARAM_TYPE_VECTOR2:
      return Vector2ParamC::create_new(parent, name, Vector2C(), id, style, true, Vector2C(),
                                       Vector2C(), 0.1f);
    case PARAM_TYPE_VECTOR3:
      return Vector3ParamC::create_new(parent, name, Vector3C(), id, style, true, Vector3C(),
                                       Vector3C(), 0.1f);
    case PARAM_TYPE_COLOR:
      return ColorParamC::create_new(parent, name, ColorC(0.0f, 0.0f, 0.0f, 1.0f), id, style, true);
    case PARAM_TYPE_TEXT:
      // The name is passed twice: the second one stands where the other calls pass their default
      // value.
      return TextParamC::create_new(parent, name, name, id, style);
    case PARAM_TYPE_FILE:
      return FileParamC::create_new(parent, name, SuperClassIdC(0), ClassIdentifierC(0, 0), id,
                                    style, false);
    default:
      return nullptr;
  }
}

CAGizmoC* CAGizmoC::create_new() { return new (std::nothrow) CAGizmoC(); }
CAGizmoC* CAGizmoC::create() { return create_new(); }
CAGizmoC* CAGizmoC::create(RestorableC* origin) { return new (std::nothrow) CAGizmoC(origin); }

CAGizmoC::CAGizmoC() = default;
CAGizmoC::CAGizmoC(RestorableC* origin) : GizmoBaseC(origin) {}
CAGizmoC::~CAGizmoC() = default;

void CAGizmoC::copy(RestorableC* source) {
  auto* gizmo = dynamic_cast<CAGizmoC*>(source);
  if (gizmo == nullptr || gizmo == this) {
    return;
  }
  GizmoBaseC::copy(gizmo);
  // Copying works on the counterparts' values, whereas restore below shares the counterparts
  // themselves.
  parameters_.copy_counterparts(gizmo->parameters_);
}

void CAGizmoC::restore(RestorableC* source) {
  auto* gizmo = dynamic_cast<CAGizmoC*>(source);
  if (gizmo == nullptr || gizmo == this) {
    return;
  }
  GizmoBaseC::restore(gizmo);
  parameters_.share_counterparts(gizmo->parameters_);
}

u32 CAGizmoC::save(ChunkSaverC* saver) {
  WriteStatus status;
  for (ParameterBaseC* parameter : parameters_) {
    // The parameter id is folded into the chunk id and load subtracts the same base again, so id 3
    // is written as GIZMO_CHUNK_PARAMETER + 3 and comes back as 3.
    status.keep(saver->begin_chunk(GIZMO_CHUNK_PARAMETER + static_cast<u32>(parameter->get_id()),
                                   kRecordVersion));
    status.keep(saver->write_value(static_cast<u32>(parameter->get_type())));
    // Cut to one character less than the buffer, so that the name and its terminating zero fit the
    // array load reads into.
    status.keep(saver->write_string(std::string(parameter->get_name()).substr(0, kNameBufferSize - 1).c_str()));
    status.keep(saver->write_value(static_cast<u32>(parameter->get_style())));
    status.keep(parameter->save(saver));
    status.keep(saver->end_chunk());
  }
  status.keep(saver->begin_chunk(GIZMO_CHUNK_BASE, kRecordVersion));
  status.keep(GizmoBaseC::save(saver));
  status.keep(saver->end_chunk());
  return status.get();
}

u32 CAGizmoC::load(ChunkLoaderC* loader) {
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (id == GIZMO_CHUNK_BASE) {
      // A base chunk of another version is passed over without failing the load.
      return version == kRecordVersion ? GizmoBaseC::load(loader) : CHUNK_OK;
    }
    if (id < GIZMO_CHUNK_PARAMETER) {
      return CHUNK_OK;
    }
    u32 type = 0;
    u32 style = 0;
    char name[kNameBufferSize];
    // Must read in the order save writes: type, name, style. The first failure skips the remaining
    // reads and is returned.
    u32 status = loader->read_value(type);
    if (status == CHUNK_OK) {
      status = loader->read_string(name, kNameBufferSize);
    }
    if (status == CHUNK_OK) {
      status = loader->read_value(style);
    }
    if (status != CHUNK_OK) {
      return status;
    }
    ParameterBaseC* parameter = create_attribute_parameter(
        static_cast<i32>(type), this, name, static_cast<i32>(id - GIZMO_CHUNK_PARAMETER),
        static_cast<i32>(style));
    // An unknown type costs only this one attribute: the error is recorded and CHUNK_OK lets the
    // following chunks load.
    if (parameter == nullptr) {
      const std::string text =
          "Custom attribute \"" + std::string(name) + "\" has the unknown type " + std::to_string(type) + ".";
      loader->add_error(text.c_str());
      return CHUNK_OK;
    }
    status = parameter->load(loader);
    // Added even if its own load failed, so the new object is in the list before the status is
    // returned.
    add_parameter(parameter);
    return status;
  });
  // CHUNK_END is the normal end of the sequence and counts as success; other results go to the
  // caller unchanged.
  return result == CHUNK_END ? CHUNK_OK : result;
}

i32 CAGizmoC::get_parameter_count() { return static_cast<i32>(parameters_.size()); }

ParameterBaseC* CAGizmoC::get_parameter(i32 index) {
  return index >= 0 && index < get_parameter_count() ? parameters_[static_cast<std::size_t>(index)]
                                                     : nullptr;
}

void CAGizmoC::add_parameter(ParameterBaseC* parameter) {
  if (parameter != nullptr) {
    parameters_.push_back(parameter);
  }
}

// Later parameters move down by one index, so indices obtained earlier from find_parameter no
// longer hold.
void CAGizmoC::remove_parameter(i32 index) {
  if (index >= 0 && index < get_parameter_count()) {
    parameters_.take(static_cast<std::size_t>(index));
  }
}

// Returns the first match in list order, so with both "Speed" and "speed" present either spelling
// finds the earlier one; -1 means no match.
i32 CAGizmoC::find_parameter(std::string_view name) {
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    if (equal_ignoring_case(parameters_[i]->get_name(), name)) {
      return static_cast<i32>(i);
    }
  }
  return -1;
}
