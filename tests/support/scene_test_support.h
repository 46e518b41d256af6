// Shared by the scene classes' tests: a probe effect that records every evaluation,
// a registry with the scene classes, and builders for documents with nested scenes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/image_importable.h"
#include "animation/keys/time_segment.h"
#include "animation/chunk/chunk_records.h"
#include "animation/params/file_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "animation/plugin/class_desc.h"
#include "engine/document/document.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "engine/files/file_list.h"
#include "engine/registry/class_registry.h"
#include "scenes/effects/scene_effect.h"
#include "scenes/importers/scene_importer.h"
#include "scenes/importers/scene_to_image_importer.h"
#include "scenes/scene_classes.h"

namespace scenes_test {

inline const ClassIdentifierC kProbeEffectId{0x7E570005, 1};

// What the scene objects the helpers below make share (buffer pool, nesting counters),
// as a player's scene objects share its own.
inline NestedScenesC& nested_scenes() {
  static NestedScenesC nested;
  return nested;
}

// Every probe evaluation as "name@time", in order.
inline std::vector<std::string> probe_calls;

// An effect without gizmos that records each eval_state with its local time.
class ProbeEffectC : public EffectBaseC {
 public:
  ProbeEffectC() = default;
  explicit ProbeEffectC(RestorableC* origin) : EffectBaseC(origin) {}
  ProbeEffectC* create() override { return new ProbeEffectC(); }
  ProbeEffectC* create(RestorableC* origin) override { return new ProbeEffectC(origin); }
  u32 save(ChunkSaverC* saver) override {
    WriteStatus status;
    status.keep(saver->begin_chunk(0x1000, 1));
    status.keep(EffectBaseC::save(saver));
    status.keep(saver->end_chunk());
    return status.get();
  }
  u32 load(ChunkLoaderC* loader) override {
    const u32 result = read_effect_records(loader, [&](u32 id, u32 version) -> u32 {
      return id == 0x1000 && version == 1 ? EffectBaseC::load(loader) : CHUNK_OK;
    });
    return result == CHUNK_END ? CHUNK_OK : result;
  }
  i32 get_gizmo_count() override { return 0; }
  GizmoBaseC* get_gizmo(i32) override { return nullptr; }
  ClassIdentifierC get_class_id() override { return kProbeEffectId; }
  const char* get_class_name() override { return "Probe Effect"; }
  void set_default_file(i32, FileHandleC*) override {}
  ParameterBaseC* get_default_param(i32) override { return nullptr; }
  bool hit_test(const Vector2C&) override { return false; }
  void initialize(u32, DeviceListC*, TimeBaseC*) override {}
  void eval_state(i32 time, DeviceListC*, TimeBaseC*) override {
    probe_calls.push_back(std::string(get_name()) + "@" + std::to_string(time));
  }
  Box2C get_bbox() override { return {}; }
  const Matrix2C& get_transform_matrix() override { return matrix_; }

 protected:
  ~ProbeEffectC() override = default;

 private:
  Matrix2C matrix_;
};

// An effect that uses an image file the way image effects do: eval_state of the
// importer for the effect's time, then whatever draw does with it.
class ImageUserEffectC : public ProbeEffectC {
 public:
  using Draw = std::function<void(ImageImportableC* image, DeviceListC* device_list)>;
  ImageUserEffectC(FileHandleC* file, Draw draw) : file_(file), draw_(std::move(draw)) {}
  void eval_state(i32 time, DeviceListC* device_list, TimeBaseC* time_base) override {
    auto* image = dynamic_cast<ImageImportableC*>(file_->get_importable());
    if (image == nullptr) {
      return;
    }
    image->eval_state(time, device_list, time_base);
    if (draw_) {
      draw_(image, device_list);
    }
  }

 private:
  FileHandleC* file_;
  Draw draw_;
};

class ProbeEffectDescC : public PluginClass::ClassDescC {
 public:
  ModuleObjectC* create() override { return new ProbeEffectC(); }
  std::int32_t get_class_type() override { return CLASS_TYPE_EFFECT; }
  ClassIdentifierC get_class_id() override { return kProbeEffectId; }
  SuperClassIdC get_super_class_id() override { return SuperClassIdC(SUPERCLASS_EFFECT); }
  const char* get_class_name() override { return "Probe Effect"; }
  const char* get_class_desc() override { return "Probe Effect"; }
  const char* get_author_text() override { return ""; }
  const char* get_copyright_text() override { return ""; }
  const char* get_web_address() override { return ""; }
  const char* get_help_locator() override { return ""; }
  std::int32_t get_extension_count() override { return 0; }
  const char* get_extension(std::int32_t) override { return nullptr; }
  std::int32_t get_needed_device_count() override { return 0; }
  const ClassIdentifierC* get_needed_device(std::int32_t) override { return nullptr; }
};

inline ProbeEffectDescC probe_effect_desc;

// A segment active over [start, end) shifted by offset.
inline void set_segment(TimeSegmentC* segment, std::int32_t offset, std::int32_t start,
                        std::int32_t end) {
  segment->set_offset(0);
  segment->add_key(start);
  segment->add_key(end);
  segment->set_offset(offset);
}

// Appends a layer active over [0, 1000000) holding the effects (the first is index 0).
inline LayerC* add_layer(SceneC* scene, std::initializer_list<EffectBaseC*> effects,
                         std::int32_t offset = 0) {
  LayerC* layer = LayerC::create_new(scene);
  set_segment(layer->get_time_segment(), offset, 0, 1000000);
  std::vector<EffectBaseC*> list(effects);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    layer->add_effect(*it);
  }
  scene->add_layer(layer);
  return layer;
}

inline ProbeEffectC* new_probe(const char* name, std::int32_t offset = 0) {
  auto* probe = new ProbeEffectC();
  probe->set_name(name);
  set_segment(probe->get_time_segment(), offset, 0, 1000000);
  return probe;
}

// A Scene Effect active over [0, 1000000) at position and scale, made for nested.
inline SceneEffectC* new_scene_effect(FileHandleC* file, Vector2C position = {320.0f, 240.0f},
                                      Vector2C scale = {0.5f, 0.5f}, std::int32_t clear = 1,
                                      NestedScenesC& nested = nested_scenes()) {
  auto* effect = new SceneEffectC(nested);
  set_segment(effect->get_time_segment(), 0, 0, 1000000);
  effect->position_param()->set_val(0, position);
  effect->scale_param()->set_val(0, scale);
  effect->clear_param()->set_val(0, &clear);
  if (file != nullptr) {
    effect->set_default_file(0, file);
  }
  return effect;
}

// A "Scene" file of the given layout size and background in files.
inline FileHandleC* add_scene_file(FileListC* files, std::int32_t width, std::int32_t height,
                                   float red = 0.0f, float green = 0.0f, float blue = 1.0f) {
  auto* importer = new SceneImporterC();
  importer->get_scene()->set_layout_size(width, height);
  importer->get_scene()->set_background_colour(red, green, blue, 1.0f);
  return files->add_file(importer, 0);
}

inline SceneC* scene_of(FileHandleC* file) {
  return static_cast<SceneImporterC*>(file->get_importable())->get_scene();
}

// A "Scene to Image" file on scene_file.
inline SceneToImageImporterC* add_image_file(FileListC* files, FileHandleC* scene_file,
                                             FileHandleC** handle = nullptr) {
  auto* importer = new SceneToImageImporterC(nested_scenes());
  importer->set_scene_file(scene_file);
  FileHandleC* added = files->add_file(importer, 0);
  if (handle != nullptr) {
    *handle = added;
  }
  return importer;
}

inline ImageUserEffectC* new_image_user(FileHandleC* file, ImageUserEffectC::Draw draw = {}) {
  auto* effect = new ImageUserEffectC(file, std::move(draw));
  set_segment(effect->get_time_segment(), 0, 0, 1000000);
  return effect;
}

}  // namespace scenes_test
