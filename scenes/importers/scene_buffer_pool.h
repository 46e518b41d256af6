// The render buffers of the "Scene to Image" importers: one buffer per texture size in
// use, shared by every importer whose scene rounds to that size. The pool keeps the
// default-constructed importers in construction order (the live list), is rebuilt on
// demand after that list or an alive flag changed, keeps buffers of sizes still in use
// and releases the rest. One pool for each owner of nested scenes (NestedScenesC);
// main thread only.
#pragma once

#include <cstdint>
#include <vector>

class DeviceListC;
class RenderBufferC;
class SceneToImageImporterC;

// A layout dimension rounded to a power of two: down while it is below 4/3 of the
// lower power, else up (640 -> 512, 800 -> 1024). 0 for 0, negative dimensions and
// dimensions whose size would not fit an i32.
std::int32_t texture_size(std::int32_t dimension);

struct SceneBufferEntryC {
  RenderBufferC* buffer = nullptr;  // owned; null when none could be made
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class SceneBufferPoolC {
 public:
  SceneBufferPoolC() = default;
  SceneBufferPoolC(const SceneBufferPoolC&) = delete;
  SceneBufferPoolC& operator=(const SceneBufferPoolC&) = delete;

  // Appends once and marks the pool invalid.
  void add_importer(SceneToImageImporterC* importer);
  // Marks the pool invalid; the last importer out releases every buffer.
  void remove_importer(SceneToImageImporterC* importer);
  void invalidate() { valid_ = false; }
  bool is_valid() const { return valid_; }

  // Gives every alive importer its slot (-1 without scene), keeps the buffers of sizes
  // still used, releases the others and makes the missing ones on the list's graphics
  // device. Without a graphics device the pool stays empty.
  void rebuild(DeviceListC* device_list);

  // Null for a slot outside the pool.
  const SceneBufferEntryC* get_entry(std::int32_t slot) const;
  std::int32_t get_entry_count() const { return static_cast<std::int32_t>(entries_.size()); }
  const std::vector<SceneToImageImporterC*>& get_importers() const { return importers_; }

  // Only the memory goes: the last importer out released the buffers, and a buffer
  // still held here may belong to a device that is gone.
  ~SceneBufferPoolC() = default;

 private:
  static void release_buffers(std::vector<SceneBufferEntryC>& entries);

  std::vector<SceneToImageImporterC*> importers_;
  std::vector<SceneBufferEntryC> entries_;
  bool valid_ = false;
};
