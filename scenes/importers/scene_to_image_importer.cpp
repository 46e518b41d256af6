/*
 * Draws a nested scene into a pooled render buffer and lends that buffer out as a texture. The
 * pool and the nesting counters belong to the NestedScenesC passed in, so importers of one owner
 * share them. A change of the alive state or of the scene file marks the pool invalid, and the
 * next eval_state rebuilds it before it looks up its buffer. eval_state has to run before
 * bind_image, which binds whatever the buffer holds and draws nothing itself. The scene is looked
 * up again through the file handle on each use.
 */
#include "scenes/importers/scene_to_image_importer.h"

#include <cstdio>

#include "animation/device/device_list.h"
#include "animation/device/graphics_device.h"
#include "animation/device/render_buffer.h"
#include "animation/device/viewport.h"
#include "animation/files/file_handle.h"
#include "animation/math/box2.h"
#include "animation/math/color.h"
#include "animation/chunk/chunk_records.h"
#include "engine/document/scene.h"
#include "scenes/importers/scene_buffer_pool.h"
#include "scenes/importers/scene_importer.h"
#include "scenes/nesting/nested_scenes.h"

namespace {

constexpr u32 kRecordChunk = 0x1000;
// load compares the version for equality, so raising this number makes it skip records written
// with the old one and leave name and scene file as they were.
constexpr u32 kRecordChunkVersion = 1;
constexpr std::size_t kInfoBufferSize = 256;
// Colour, depth and stencil, as the player clears its frames.
constexpr u32 kClearAll = 15;

}  // namespace

SceneToImageImporterC::SceneToImageImporterC(NestedScenesC& nested)
    : nested_(&nested), listed_(true) {
  nested_->get_buffer_pool().add_importer(this);
}

// Leaves listed_ false, so the destructor does not try to take restore data out of a pool list it
// never joined.
SceneToImageImporterC::SceneToImageImporterC(RestorableC* origin, NestedScenesC& nested)
    : ImageImportableC(origin), nested_(&nested) {}

SceneToImageImporterC::~SceneToImageImporterC() {
  if (listed_) {
    nested_->get_buffer_pool().remove_importer(this);
  }
}

SceneToImageImporterC* SceneToImageImporterC::create() {
  return new SceneToImageImporterC(*nested_);
}

SceneToImageImporterC* SceneToImageImporterC::create(RestorableC* origin) {
  return new SceneToImageImporterC(origin, *nested_);
}

// The pool is invalidated after the base class has taken the new state, so a rebuild that follows
// sees the current value.
void SceneToImageImporterC::set_alive(bool alive) {
  ImageImportableC::set_alive(alive);
  nested_->get_buffer_pool().invalidate();
}

// A source of another class leaves this object untouched. nested_ and listed_ are left out on
// purpose: they tell which pool this object belongs to and whether it joined the list, which
// copying content must not change.
void SceneToImageImporterC::copy(RestorableC* source) {
  auto* importer = dynamic_cast<SceneToImageImporterC*>(source);
  if (importer == nullptr) {
    return;
  }
  scene_file_ = importer->scene_file_;
  name_ = importer->name_;
  buffer_slot_ = importer->buffer_slot_;
}

void SceneToImageImporterC::restore(RestorableC* source) { copy(source); }

u32 SceneToImageImporterC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->begin_chunk(kRecordChunk, kRecordChunkVersion));
  // Cut to leave room for the terminator, because load reads the name back into a buffer of
  // kNameBufferSize characters.
  status.keep(saver->write_string(name_.substr(0, kNameBufferSize - 1).c_str()));
  // The link is stored as a position in the file list, with -1 for no scene file; load registers
  // no patch for -1.
  const std::int32_t index = scene_file_ != nullptr ? scene_file_->get_file_index() : -1;
  status.keep(saver->write_value(index));
  status.keep(saver->end_chunk());
  return status.get();
}

u32 SceneToImageImporterC::load(ChunkLoaderC* loader) {
  // Chunks with another id or version return CHUNK_OK, so the sequence goes on past them instead
  // of failing the load.
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (id != kRecordChunk || version != kRecordChunkVersion) {
      return CHUNK_OK;
    }
    char name[kNameBufferSize];
    u32 read = loader->read_string(name, sizeof name);
    if (read != CHUNK_OK) {
      return read;
    }
    name_ = name;
    std::int32_t index = -1;
    read = loader->read_value(index);
    if (read == CHUNK_OK && index != -1) {
      // The reader checks the index against the file records when it patches.
      loader->add_file_handle_patch(&scene_file_, static_cast<u32>(index));
    }
    return read;
  });
  // Running out of chunks is the normal end of the sequence, not an error.
  return result == CHUNK_END ? CHUNK_OK : result;
}

const char* SceneToImageImporterC::get_filename() { return name_.c_str(); }

// There is no file on disk to choose, so the class name becomes the name that get_filename reports
// and save stores.
bool SceneToImageImporterC::host_query_1(void* /*host*/) {
  name_ = kSceneToImageImporterClassName;
  return true;
}

bool SceneToImageImporterC::host_query_3() { return true; }

void SceneToImageImporterC::initialize(std::uint32_t reason, DeviceListC* device_list,
                                       TimeBaseC* /*time*/) {
  if (reason == 1) {
    nested_->get_buffer_pool().rebuild(device_list);
  }
}

std::int32_t SceneToImageImporterC::get_reference_file_count() {
  return scene_file_ != nullptr ? 1 : 0;
}

FileHandleC* SceneToImageImporterC::get_reference_file(std::int32_t index) {
  return index == 0 ? scene_file_ : nullptr;
}

SuperClassIdC SceneToImageImporterC::get_super_class_id() {
  return SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER);
}

ClassIdentifierC SceneToImageImporterC::get_class_id() { return kSceneToImageImporterClassId; }

const char* SceneToImageImporterC::get_class_name() { return kSceneToImageImporterClassName; }

// The returned pointer belongs to info_ and lasts only until a later call rewrites the text. A
// scene of 640 by 480 gives "640 x 480".
const char* SceneToImageImporterC::get_info() {
  if (SceneC* scene = get_referenced_scene()) {
    char text[kInfoBufferSize];
    std::snprintf(text, sizeof text, "%d x %d", scene->get_layout_width(),
                  scene->get_layout_height());
    info_ = text;
  }
  return info_.c_str();
}

void SceneToImageImporterC::eval_state(std::int32_t time, DeviceListC* device_list,
                                       TimeBaseC* time_base) {
  SceneBufferPoolC& pool = nested_->get_buffer_pool();
  // The rebuild comes before get_entry, so that the slot is looked up in the pool as it stands
  // afterwards.
  if (!pool.is_valid()) {
    pool.rebuild(device_list);
  }
  SceneC* scene = get_referenced_scene();
  const SceneBufferEntryC* entry = pool.get_entry(buffer_slot_);
  if (scene == nullptr || entry == nullptr || entry->buffer == nullptr || device_list == nullptr ||
      device_list->find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE) == nullptr) {
    return;
  }
  // The guard lives until the function returns and so covers the whole of render. A scene that
  // shows itself comes back here through scene->evaluate; once 16 evaluations are open the next is
  // refused, and its buffer is left as it was.
  NestingGuardC nesting(nested_->get_nesting());
  if (!nesting.entered()) {
    return;
  }
  render(scene, time, device_list, time_base);
}

// Expects the checks of eval_state to have passed: the device and the pool entry with its buffer
// are used here without testing them again.
void SceneToImageImporterC::render(SceneC* scene, std::int32_t time, DeviceListC* device_list,
                                   TimeBaseC* time_base) {
  auto* device = static_cast<GraphicsDeviceC*>(
      device_list->find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE));
  RenderBufferC* buffer = nested_->get_buffer_pool().get_entry(buffer_slot_)->buffer;
  // The target that was active belongs to the frame being drawn around this one, so both ways out
  // of the function put it back.
  RenderBufferC* previous = device->set_render_target(buffer);
  auto* viewport =
      static_cast<ViewportC*>(device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
  if (buffer->get_state_value() != 0 || viewport == nullptr) {
    device->set_render_target(previous);
    return;
  }

  // The outer drawing goes on with the same viewport afterwards, so both of its boxes are kept
  // here. Deeper nested renders save and restore their own in the same way.
  const Box2C saved_reference = viewport->get_reference_layout();
  const Box2C saved_layout = viewport->get_layout();
  device->begin_scene();
  // Covers the scene's own layout from the origin, so a 640 by 480 scene is evaluated in the box
  // (0, 0) to (640, 480), wherever the outer document shows the texture.
  const Box2C layout(Vector2C(0.0f, 0.0f),
                     Vector2C(static_cast<float>(scene->get_layout_width()),
                              static_cast<float>(scene->get_layout_height())));
  viewport->set_reference_layout(layout);
  viewport->set_layout(layout);
  const float* background = scene->get_background_colour();
  device->clear_device(kClearAll,
                       ColorC(background[0], background[1], background[2], background[3]), 1.0f,
                       0);
  device->push_state();

  scene->evaluate(time, device_list, time_base);

  viewport->set_reference_layout(saved_reference);
  viewport->set_layout(saved_layout);
  device->pop_state();
  device->end_scene();
  device->present();
  // Comes last, so that end_scene and present still run with the buffer as the target.
  device->set_render_target(previous);
}

std::int32_t SceneToImageImporterC::get_duration(TimeBaseC* /*time*/) {
  SceneC* scene = get_referenced_scene();
  return scene != nullptr ? scene->get_length() : 0;
}

float SceneToImageImporterC::get_start_label(TimeBaseC* /*time*/) { return 0.0f; }

// Worked out from the nested scene's own length and time setting; the time base passed by the
// caller is ignored. Without a scene the label is 0.
float SceneToImageImporterC::get_end_label(TimeBaseC* /*time*/) {
  SceneC* scene = get_referenced_scene();
  return scene != nullptr ? scene_end_label(*scene) : 0.0f;
}

ClassIdentifierC SceneToImageImporterC::get_default_effect() { return kSceneToImageDefaultEffect; }

float SceneToImageImporterC::get_width() {
  SceneC* scene = get_referenced_scene();
  return scene != nullptr ? static_cast<float>(scene->get_layout_width()) : 0.0f;
}

float SceneToImageImporterC::get_height() {
  SceneC* scene = get_referenced_scene();
  return scene != nullptr ? static_cast<float>(scene->get_layout_height()) : 0.0f;
}

// The picture exists only in the render buffer, so there are no pixels to read here; users of the
// image go through bind_image instead.
std::int32_t SceneToImageImporterC::get_channel_count() { return 0; }
std::int32_t SceneToImageImporterC::get_row_bytes() { return 0; }
const void* SceneToImageImporterC::get_pixels() { return nullptr; }
std::int32_t SceneToImageImporterC::get_frame_count() { return 0; }
std::uint32_t SceneToImageImporterC::get_image_flags() { return 0; }

void SceneToImageImporterC::bind_image(DeviceObjectC* device, std::int32_t mode) {
  // -1 is the initial value and means that no buffer has been assigned. Nothing is bound then, and
  // the texture set before stays in place.
  if (buffer_slot_ == -1) {
    return;
  }
  const SceneBufferEntryC* entry = nested_->get_buffer_pool().get_entry(buffer_slot_);
  if (entry != nullptr && entry->buffer != nullptr) {
    entry->buffer->bind_texture(device, mode);
  }
}

// Returns a borrowed pointer that is worked out anew on each call, so a replaced file or importer
// is noticed. Callers must handle null.
SceneC* SceneToImageImporterC::get_referenced_scene() const {
  if (scene_file_ == nullptr) {
    return nullptr;
  }
  // A damaged document may patch any file in here; only a "Scene" file has a scene.
  auto* importer = dynamic_cast<SceneImporterC*>(scene_file_->get_importable());
  return importer != nullptr ? importer->get_scene() : nullptr;
}

// Accepts null to drop the link. The next eval_state finds the pool invalid and rebuilds it with
// the new scene file in place.
void SceneToImageImporterC::set_scene_file(FileHandleC* file) {
  scene_file_ = file;
  nested_->get_buffer_pool().invalidate();
}
