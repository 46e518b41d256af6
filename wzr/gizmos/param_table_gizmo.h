// The base of the wzr module's gizmos: a fixed table of parameters made by the
// derived constructor, parameter id = table position. Each parameter is stored in a
// chunk of its own id after the gizmo record (chunk 0x1000), in an order of the
// derived class's choosing, all chunks with the gizmo's one version.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "animation/gizmos/gizmo_base.h"
#include "animation/object/sub_object.h"

class ParamTableGizmoC : public GizmoBaseC {
 public:
  // Base copy, then every parameter copies its counterpart and keeps reporting here.
  void copy(RestorableC* source) override;
  // Shares the source's parameters.
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  // Any order; chunks of other ids or versions are skipped. A parameter stored twice
  // is a damaged record (its controller would be filled twice).
  u32 load(ChunkLoaderC* loader) override;

  i32 get_parameter_count() override;
  ParameterBaseC* get_parameter(i32 index) override;

  u32 get_chunk_version() const { return version_; }
  // The chunk id of parameter id (0 for an id the table does not have).
  u32 get_parameter_chunk(i32 id) const;

 protected:
  ParamTableGizmoC(EffectBaseC* parent, i32 id, const char* name, u32 version);
  ParamTableGizmoC(RestorableC* origin, u32 version);
  ~ParamTableGizmoC() override;

  // Appends the next parameter (its id must be the table position) with its chunk id.
  void add(ParameterBaseC* parameter, u32 chunk_id);
  // Chunk ids in writing order; without one, the table order.
  void set_save_order(std::initializer_list<u32> chunk_ids) { save_order_ = chunk_ids; }

  template <typename T>
  T* param(i32 id) {
    return static_cast<T*>(get_parameter(id));
  }

 private:
  ParameterBaseC* find_by_chunk(u32 chunk_id, std::size_t& index) const;

  SubObjectList<ParameterBaseC> parameters_{*this};
  std::vector<u32> chunk_ids_;  // of the parameter at the same position
  std::vector<u32> save_order_;
  u32 version_;
};
