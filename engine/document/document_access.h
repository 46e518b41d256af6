// The document as the graphics device sees it: scene, file list and device list
// together, and the initialize pass that lets every effect and importer prepare its
// device resources. The player fills it after loading a document and hands it to
// each graphics device at init_device; nothing in it is owned.
#pragma once

#include <cstdint>

#include "engine/document/initializable_scene.h"

class DeviceListC;
class FileListC;

class DocumentAccessC {
 public:
  DocumentAccessC() = default;
  DocumentAccessC(const DocumentAccessC&) = delete;
  DocumentAccessC& operator=(const DocumentAccessC&) = delete;

  virtual ~DocumentAccessC() = default;
  virtual void set_scene(InitializableSceneC* scene);
  virtual void set_file_list(FileListC* file_list);
  virtual void set_device_list(DeviceListC* device_list);
  // Runs initialize(reason, device list, time base) on every effect of the scene, then
  // on every importer of the file list; does nothing while any of the three is unset.
  virtual void initialize_all(std::uint32_t reason);

  InitializableSceneC* get_scene() const { return scene_; }
  FileListC* get_file_list() const { return file_list_; }
  DeviceListC* get_device_list() const { return device_list_; }

 private:
  InitializableSceneC* scene_ = nullptr;
  FileListC* file_list_ = nullptr;
  DeviceListC* device_list_ = nullptr;
};
