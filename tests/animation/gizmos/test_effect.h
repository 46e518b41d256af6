// A small effect for the gizmo and parameter tests: one owned "Attributes" gizmo
// (a ParamListGizmoC, id 0) and a journal of every update_notify it receives.
#pragma once

#include <vector>

#include "animation/effects/effect_base.h"
#include "animation/gizmos/param_list_gizmo.h"
#include "animation/keys/time_segment.h"
#include "animation/object/sub_object.h"
#include "animation/chunk/chunk_records.h"

// Holds the arguments of update_notify in their order. The defaulted comparison lets a test
// compare a whole journal at once.
struct Notification {
  i32 gizmo_id;
  i32 param_id;
  i32 time;
  bool operator==(const Notification&) const = default;
};

class TestEffectC : public EffectBaseC {
 public:
  TestEffectC() : gizmo_(*this, ParamListGizmoC::create_new(this, "Attributes", 0)) {}
  // No gizmo is created here, unlike in the default constructor. restore has to follow and share
  // the source's gizmo before save, load or get_gizmo can use it.
  explicit TestEffectC(RestorableC* origin) : EffectBaseC(origin) {}

  TestEffectC* create() override { return new TestEffectC(); }
  TestEffectC* create(RestorableC* origin) override { return new TestEffectC(origin); }
  void copy(RestorableC* source) override {
    auto* effect = static_cast<TestEffectC*>(source);
    EffectBaseC::copy(effect);
    gizmo_.copy_from(effect->gizmo_);
  }
  void restore(RestorableC* source) override {
    auto* effect = static_cast<TestEffectC*>(source);
    EffectBaseC::restore(effect);
    // Shares the source's gizmo object, where copy goes through copy_from instead.
    gizmo_.share(effect->gizmo_);
  }
  u32 save(ChunkSaverC* saver) override {
    // Every step runs whatever an earlier one returned, so begin and end stay paired; status
    // gathers the results.
    WriteStatus status;
    status.keep(saver->begin_chunk(0x1000, 1));
    status.keep(EffectBaseC::save(saver));
    status.keep(saver->end_chunk());
    status.keep(saver->begin_chunk(0x2000, 1));
    status.keep(gizmo_->save(saver));
    status.keep(saver->end_chunk());
    return status.get();
  }
  u32 load(ChunkLoaderC* loader) override {
    const u32 result = read_effect_records(loader, [&](u32 id, u32) -> u32 {
      if (id == 0x1000) {
        return EffectBaseC::load(loader);
      }
      if (id == 0x2000) {
        return gizmo_->load(loader);
      }
      // An unknown chunk id is passed over without an error, and versions are not looked at.
      return CHUNK_OK;
    });
    // Running out of data is the normal end of an effect's record, so it is reported as success.
    return result == CHUNK_END ? CHUNK_OK : result;
  }

  i32 get_gizmo_count() override { return 1; }
  GizmoBaseC* get_gizmo(i32 index) override { return index == 0 ? gizmo_.get() : nullptr; }
  ClassIdentifierC get_class_id() override { return {0x7E57, 1}; }
  const char* get_class_name() override { return "Test Effect"; }
  void set_default_file(i32, FileHandleC*) override {}
  ParameterBaseC* get_default_param(i32) override { return nullptr; }
  u32 update_notify(i32 gizmo_id, i32 param_id, i32 time) override {
    notifications.push_back({gizmo_id, param_id, time});
    // The entry is already in the journal, so the first answer is 1001. It is never 0, which tells
    // it apart from the answer of a gizmo without a parent.
    return 1000 + static_cast<u32>(notifications.size());
  }
  bool hit_test(const Vector2C&) override { return false; }
  void initialize(u32, DeviceListC*, TimeBaseC*) override {}
  void eval_state(i32, DeviceListC*, TimeBaseC*) override {}
  Box2C get_bbox() override { return {}; }
  const Matrix2C& get_transform_matrix() override { return matrix_; }

  ParamListGizmoC* gizmo() { return gizmo_.get(); }

  std::vector<Notification> notifications;

 protected:
  ~TestEffectC() override = default;

 private:
  SubObject<ParamListGizmoC> gizmo_{*this};
  Matrix2C matrix_;
};
