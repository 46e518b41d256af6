/*
 * Keeps device pointers in the order they were added and answers lookups with a linear scan that
 * asks each device for its identifier. Pointers handed out stay the list's own, and it gives them
 * up with release(), in remove_device or in the destructor.
 */
#include "animation/device/device_list.h"

DeviceListC::~DeviceListC() {
  for (DeviceObjectC* device : devices_) {
    device->release();
  }
}

DeviceObjectC* DeviceListC::find_device_by_super_class(const SuperClassIdC& id) {
  for (DeviceObjectC* device : devices_) {
    if (device->get_super_class_id() == id) {
      return device;
    }
  }
  return nullptr;
}

DeviceObjectC* DeviceListC::find_device_by_class(const ClassIdentifierC& id) {
  for (DeviceObjectC* device : devices_) {
    if (device->get_class_id() == id) {
      return device;
    }
  }
  return nullptr;
}

void DeviceListC::add_device(DeviceObjectC* device) {
  // Null is dropped here because the scans and the destructor dereference entries without a check.
  if (device != nullptr) {
    devices_.push_back(device);
  }
}

void DeviceListC::remove_device(const ClassIdentifierC& id) {
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if ((*it)->get_class_id() == id) {
      DeviceObjectC* device = *it;
      // erase invalidates the iterator, so the pointer is saved first and the loop is left right
      // after the release.
      devices_.erase(it);
      device->release();
      return;
    }
  }
}

u32 DeviceListC::get_device_count() { return static_cast<u32>(devices_.size()); }

DeviceObjectC* DeviceListC::get_device(u32 index) {
  return index < devices_.size() ? devices_[index] : nullptr;
}
