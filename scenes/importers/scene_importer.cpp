/*
 * Wraps a whole scene as an importable file, so that another scene can refer to it and draw it
 * through the scene effect. The importer owns one SceneC and passes copying, restoring, saving,
 * loading and initializing on to it. It also lists the files that the scene's own parameters refer
 * to, found by one walk that both the count and the lookup by index use. Most methods accept a
 * missing scene and answer with an empty or zero result.
 */
#include "scenes/importers/scene_importer.h"

#include <cstdio>

#include "animation/effects/effect_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"
#include "animation/chunk/chunk_records.h"
#include "animation/params/file_param.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "scenes/effects/scene_effect.h"

namespace {

constexpr u32 kSceneChunk = 0x1000;
constexpr u32 kSceneChunkVersion = 1;
// The text buffer get_info fills holds 255 characters and its terminator.
constexpr std::size_t kInfoBufferSize = 256;

}  // namespace

float scene_end_label(SceneC& scene) {
  // Multiplied in 64 bits so that a long scene does not overflow. The integer division drops the
  // fraction before the conversion: length 1000 and setting 30 give 30000 / 256 = 117, not 117.19.
  const std::int64_t product =
      static_cast<std::int64_t>(scene.get_length()) * scene.get_time_setting_b();
  return static_cast<float>(product / 256);
}

SceneImporterC::SceneImporterC() : scene_(SceneC::create_new()) {}

// Builds restore data: the new scene is created from the source's scene as its origin, and restore
// fills it later. Nothing is created when the origin is of another class or has no scene.
SceneImporterC::SceneImporterC(RestorableC* origin) : ImportableBaseC(origin) {
  auto* source = dynamic_cast<SceneImporterC*>(origin);
  if (source != nullptr && source->scene_ != nullptr) {
    scene_ = source->scene_->create(source->scene_);
  }
}

SceneImporterC::~SceneImporterC() {
  if (scene_ != nullptr) {
    scene_->release();
  }
}

SceneImporterC* SceneImporterC::create() { return new SceneImporterC(); }

SceneImporterC* SceneImporterC::create(RestorableC* origin) { return new SceneImporterC(origin); }

// Needs a scene on both sides; otherwise nothing changes. The same holds for restore.
void SceneImporterC::copy(RestorableC* source) {
  auto* importer = dynamic_cast<SceneImporterC*>(source);
  if (importer != nullptr && scene_ != nullptr && importer->scene_ != nullptr) {
    scene_->copy(importer->scene_);
  }
}

void SceneImporterC::restore(RestorableC* source) {
  auto* importer = dynamic_cast<SceneImporterC*>(source);
  if (importer != nullptr && scene_ != nullptr && importer->scene_ != nullptr) {
    scene_->restore(importer->scene_);
  }
}

// Without a scene no chunk is written and the result is still success. Otherwise the scene's data
// is nested in a single chunk, which load recognizes by id and version; it passes over others
// without reading them.
u32 SceneImporterC::save(ChunkSaverC* saver) {
  if (scene_ == nullptr) {
    return CHUNK_OK;
  }
  WriteStatus status;
  status.keep(saver->begin_chunk(kSceneChunk, kSceneChunkVersion));
  status.keep(scene_->save(saver));
  status.keep(saver->end_chunk());
  return status.get();
}

u32 SceneImporterC::load(ChunkLoaderC* loader) {
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (id == kSceneChunk && version == kSceneChunkVersion && scene_ != nullptr) {
      return scene_->load(loader);
    }
    return CHUNK_OK;
  });
  // The end of the chunk sequence is the expected way out, so it is reported as success.
  return result == CHUNK_END ? CHUNK_OK : result;
}

const char* SceneImporterC::get_filename() {
  return scene_ != nullptr ? scene_->get_name() : "";
}

bool SceneImporterC::host_query_1(void* /*host*/) {
  if (scene_ != nullptr) {
    // get_filename returns the scene's name, so from here on it gives this class name.
    scene_->set_name(kSceneImporterClassName);
  }
  return true;
}

bool SceneImporterC::host_query_3() { return true; }

void SceneImporterC::initialize(std::uint32_t reason, DeviceListC* device_list, TimeBaseC* time) {
  if (scene_ != nullptr) {
    scene_->initialize_effects(reason, device_list, time);
  }
}

// Walks layers, effects, gizmos, parameters and keys in that order and calls visit for each file
// found; a true result ends the whole walk. The order is what gives a file its index, so changing
// it renumbers get_reference_file. A file used twice is visited twice.
template <typename Visit>
void SceneImporterC::visit_references(Visit&& visit) {
  if (scene_ == nullptr) {
    return;
  }
  for (u32 l = 0; l < scene_->get_layer_count(); ++l) {
    LayerC* layer = scene_->get_layer(l);
    if (layer == nullptr) {
      continue;
    }
    for (u32 e = 0; e < layer->get_effect_count(); ++e) {
      EffectBaseC* effect = layer->get_effect(e);
      if (effect == nullptr) {
        continue;
      }
      const i32 gizmo_count = effect->get_gizmo_count();
      for (i32 g = 0; g < gizmo_count; ++g) {
        GizmoBaseC* gizmo = effect->get_gizmo(g);
        if (gizmo == nullptr) {
          continue;
        }
        const i32 parameter_count = gizmo->get_parameter_count();
        for (i32 p = 0; p < parameter_count; ++p) {
          ParameterBaseC* parameter = gizmo->get_parameter(p);
          if (parameter == nullptr || parameter->get_type() != PARAM_TYPE_FILE) {
            continue;
          }
          // The type number fixes the class, as in every module.
          auto* file_param = static_cast<FileParamC*>(parameter);
          ControllerC* controller = file_param->get_controller();
          // An animated parameter gives the file of each key, while one without animation or
          // controller gives its single file at time 0. If an animated parameter has three keys,
          // one of them without a file, and a plain parameter follows, the count is 3 and the
          // plain file has index 2.
          if (file_param->is_animated() && controller != nullptr) {
            const i32 key_count = controller->get_key_count();
            for (i32 k = 0; k < key_count; ++k) {
              auto* key = dynamic_cast<FileKeyC*>(controller->get_key(k));
              if (key != nullptr && key->get_file() != nullptr && visit(key->get_file())) {
                return;
              }
            }
          } else if (FileHandleC* file = file_param->get_file(0)) {
            if (visit(file)) {
              return;
            }
          }
        }
      }
    }
  }
}

std::int32_t SceneImporterC::get_reference_file_count() {
  std::int32_t count = 0;
  visit_references([&](FileHandleC*) {
    ++count;
    return false;
  });
  return count;
}

// Starts the walk anew on each call and stops at the wanted position. An index at or past the
// count runs to the end and gives null.
FileHandleC* SceneImporterC::get_reference_file(std::int32_t index) {
  if (index < 0) {
    return nullptr;
  }
  FileHandleC* found = nullptr;
  std::int32_t position = 0;
  visit_references([&](FileHandleC* file) {
    if (position++ == index) {
      found = file;
      return true;
    }
    return false;
  });
  return found;
}

SuperClassIdC SceneImporterC::get_super_class_id() { return SuperClassIdC(SUPERCLASS_IMPORTER); }

ClassIdentifierC SceneImporterC::get_class_id() { return kSceneImporterClassId; }

const char* SceneImporterC::get_class_name() { return kSceneImporterClassName; }

// The text is kept in info_ because the returned pointer must outlive the local buffer; the next
// call replaces it. A scene of 640 x 480 with three layers reads "640 x 480, 3 layers".
const char* SceneImporterC::get_info() {
  if (scene_ == nullptr) {
    info_.clear();
    return info_.c_str();
  }
  char text[kInfoBufferSize];
  std::snprintf(text, sizeof text, "%d x %d, %d layers", scene_->get_layout_width(),
                scene_->get_layout_height(), static_cast<int>(scene_->get_layer_count()));
  info_ = text;
  return info_.c_str();
}

// Nothing to prepare here: the scene effect evaluates the scene itself, at the time its file
// parameter gives.
void SceneImporterC::eval_state(std::int32_t, DeviceListC*, TimeBaseC*) {}

std::int32_t SceneImporterC::get_duration(TimeBaseC* /*time*/) {
  return scene_ != nullptr ? scene_->get_length() : 0;
}

float SceneImporterC::get_start_label(TimeBaseC* /*time*/) { return 0.0f; }

float SceneImporterC::get_end_label(TimeBaseC* /*time*/) {
  return scene_ != nullptr ? scene_end_label(*scene_) : 0.0f;
}

ClassIdentifierC SceneImporterC::get_default_effect() { return kSceneEffectClassId; }

// The importer keeps its ownership, so the caller must not release the result, and it may be null.
SceneC* SceneImporterC::get_scene() { return scene_; }
