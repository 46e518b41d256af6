// The device driver instances of a document (the player owns the list). Effects and
// importers receive it in eval_state and find the graphics device in it by super
// class (SUPERCLASS_GRAPHICS_DEVICE), then its interfaces through query_interface.
#pragma once

#include <vector>

#include "animation/device/device_object.h"

class DeviceListC {
 public:
  DeviceListC() = default;
  DeviceListC(const DeviceListC&) = delete;
  DeviceListC& operator=(const DeviceListC&) = delete;

  // Releases every device.
  virtual ~DeviceListC();
  // First device in list order of that family or class; null if none.
  virtual DeviceObjectC* find_device_by_super_class(const SuperClassIdC& id);
  virtual DeviceObjectC* find_device_by_class(const ClassIdentifierC& id);
  // The list takes ownership.
  virtual void add_device(DeviceObjectC* device);
  // Releases the first device of that class and removes it from the list.
  virtual void remove_device(const ClassIdentifierC& id);
  virtual u32 get_device_count();
  // Null when index >= count.
  virtual DeviceObjectC* get_device(u32 index);

 private:
  std::vector<DeviceObjectC*> devices_;
};
