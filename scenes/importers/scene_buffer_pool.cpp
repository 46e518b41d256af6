/*
 * Hands out shared render buffers by slot number. Adding or removing an importer marks the pool
 * invalid; a later rebuild groups the alive importers by rounded size, writes each one its slot
 * and carries over buffers that still fit. Slots are indices into entries_, so they hold until the
 * next rebuild, and get_entry may return an entry whose buffer is null.
 */
#include "scenes/importers/scene_buffer_pool.h"

#include <algorithm>

#include "animation/device/device_list.h"
#include "animation/device/graphics_device.h"
#include "animation/device/render_buffer.h"
#include "engine/document/scene.h"
#include "scenes/importers/scene_to_image_importer.h"

std::int32_t texture_size(std::int32_t dimension) {
  if (dimension <= 0) {
    return 0;
  }
  // 64 bits, because doubling past 2^30 would overflow an i32. For 640, upper is 1024 and lower
  // 512: 128 < 192 picks 512. An exact power such as 512 is its own upper and stays.
  std::int64_t upper = 1;
  while (upper < dimension) {
    upper *= 2;
  }
  const std::int64_t lower = upper / 2;
  const std::int64_t size = dimension - lower < (upper - dimension) / 2 ? lower : upper;
  return size <= INT32_MAX ? static_cast<std::int32_t>(size) : 0;
}

void SceneBufferPoolC::add_importer(SceneToImageImporterC* importer) {
  if (std::find(importers_.begin(), importers_.end(), importer) == importers_.end()) {
    importers_.push_back(importer);
  }
  valid_ = false;
}

void SceneBufferPoolC::remove_importer(SceneToImageImporterC* importer) {
  // Other importers keep their buffers until the next rebuild.
  importers_.erase(std::remove(importers_.begin(), importers_.end(), importer), importers_.end());
  valid_ = false;
  if (importers_.empty()) {
    release_buffers(entries_);
  }
}

void SceneBufferPoolC::release_buffers(std::vector<SceneBufferEntryC>& entries) {
  for (SceneBufferEntryC& entry : entries) {
    if (entry.buffer != nullptr) {
      entry.buffer->release();
    }
  }
  entries.clear();
}

void SceneBufferPoolC::rebuild(DeviceListC* device_list) {
  // Set even if no device is found below, so the pool counts as valid until something invalidates
  // it again.
  valid_ = true;

  std::vector<SceneBufferEntryC> next;
  for (SceneToImageImporterC* importer : importers_) {
    if (!importer->get_alive()) {
      continue;
    }
    SceneC* scene = importer->get_referenced_scene();
    if (scene == nullptr) {
      importer->set_buffer_slot(-1);
      continue;
    }
    const std::int32_t width = texture_size(scene->get_layout_width());
    const std::int32_t height = texture_size(scene->get_layout_height());
    auto same_size = [&](const SceneBufferEntryC& entry) {
      return entry.width == width && entry.height == height;
    };
    // Scenes of 640 x 480 and 600 x 500 both round to 512 x 512 and get the same slot.
    auto found = std::find_if(next.begin(), next.end(), same_size);
    if (found == next.end()) {
      next.push_back({nullptr, width, height});
      found = next.end() - 1;
    }
    importer->set_buffer_slot(static_cast<std::int32_t>(found - next.begin()));
  }

  for (SceneBufferEntryC& entry : next) {
    auto old = std::find_if(entries_.begin(), entries_.end(), [&](const SceneBufferEntryC& e) {
      return e.width == entry.width && e.height == entry.height;
    });
    if (old != entries_.end()) {
      // The buffer changes owner: its old entry must leave entries_ before the release below, or a
      // buffer in use would be released.
      entry.buffer = old->buffer;
      entries_.erase(old);
    }
  }
  release_buffers(entries_);

  DeviceObjectC* found = device_list != nullptr
                             ? device_list->find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE)
                             : nullptr;
  // entries_ is empty by now, so the slots just given find null in get_entry.
  if (found == nullptr) {
    // Buffers kept for reuse have no device to belong to now.
    release_buffers(next);
    return;
  }
  auto* device = static_cast<GraphicsDeviceC*>(found);
  for (SceneBufferEntryC& entry : next) {
    // A scene without area has nothing to draw into.
    if (entry.buffer != nullptr || entry.width <= 0 || entry.height <= 0) {
      continue;
    }
    RenderBufferC* buffer = device->create_buffer();
    if (buffer == nullptr) {
      continue;
    }
    if (buffer->init(RENDER_BUFFER_TEXTURE, entry.width, entry.height)) {
      entry.buffer = buffer;
    } else {
      // The entry stays without a buffer, which keeps the later slots in place.
      buffer->release();
    }
  }
  entries_ = std::move(next);
}

const SceneBufferEntryC* SceneBufferPoolC::get_entry(std::int32_t slot) const {
  if (slot < 0 || slot >= get_entry_count()) {
    return nullptr;
  }
  return &entries_[static_cast<std::size_t>(slot)];
}
