// The base of every importer: an object holding the data of one external file (a 3D
// scene, an image, a nested scene). Importer classes in plug-in modules derive from
// it; the host reaches them through FileHandleC::get_importable(). Operations continue
// RestorableC's table from 16 in this fixed order; bracketed defaults are provided.
#pragma once

#include <cstdint>

#include "animation/object/module_object.h"
#include "animation/plugin/class_id.h"

class DeviceListC;
class FileHandleC;
class ImportInterfaceC;
class TimeBaseC;

class ImportableBaseC : public RestorableC {
 public:
  ImportableBaseC() = default;
  explicit ImportableBaseC(RestorableC* origin) : RestorableC(origin) {}

  ImportableBaseC* create() override = 0;

  // 16: path of the file this importer read
  virtual const char* get_filename() = 0;
  // 17: read a file for an editing host [false]
  virtual bool load_file(const char* file_name, ImportInterfaceC* import_interface);
  // 18-20: editing-host hooks [false, true, false]; the arguments belong to the host.
  virtual bool host_query_1(void* host);
  virtual bool host_query_2(void* a, void* b, void* c);
  virtual bool host_query_3();
  // 21: prepare device resources (the initialize pass)
  virtual void initialize(std::uint32_t reason, DeviceListC* device_list, TimeBaseC* time) = 0;
  // 22: editing-host hook [does nothing]
  virtual void host_notify(void* a, void* b, void* c, void* d);
  // 23, 24: other file handles this importer's data refers to [0, null]
  virtual std::int32_t get_reference_file_count();
  virtual FileHandleC* get_reference_file(std::int32_t index);
  // 25-28
  virtual SuperClassIdC get_super_class_id() = 0;
  virtual ClassIdentifierC get_class_id() = 0;
  virtual const char* get_class_name() = 0;
  virtual const char* get_info() = 0;
  // 29: bring the data up to a time; called by the effects that use this importer
  virtual void eval_state(std::int32_t time, DeviceListC* device_list, TimeBaseC* time_base) = 0;
  // 30: length of the file's own animation in ticks
  virtual std::int32_t get_duration(TimeBaseC* time) = 0;
  // 31, 32: first and last frame number of the file's own animation
  virtual float get_start_label(TimeBaseC* time) = 0;
  virtual float get_end_label(TimeBaseC* time) = 0;
  // 33: class of the effect an editing host creates for this file
  virtual ClassIdentifierC get_default_effect() = 0;
  // 34: same class and byte-for-byte the same file name
  virtual bool is_same_file(ImportableBaseC* other);

 protected:
  ~ImportableBaseC() override = default;
};
