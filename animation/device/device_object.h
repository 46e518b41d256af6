// The common base of graphics devices and of the interfaces they hand out (viewport,
// GUI drawing, render buffers). Effects and importers in every module reach a device
// through DeviceListC and its interfaces through query_interface; the identifier asked
// for fixes the interface class, so callers static_cast the result to it.
#pragma once

#include <cstdint>

#include "animation/object/module_object.h"
#include "animation/plugin/class_id.h"

class DeviceObjectC : public ModuleObjectC {
 public:
  DeviceObjectC() = default;

  virtual SuperClassIdC get_super_class_id() = 0;
  virtual ClassIdentifierC get_class_id() = 0;
  virtual const char* get_class_name() = 0;
  // True for graphics devices, false for the interfaces they hand out.
  virtual bool is_device() = 0;
  // One value the object keeps for its owner; only render buffers give it a meaning.
  virtual u32 get_state_value() { return state_value_; }
  virtual void set_state_value(u32 value) { state_value_ = value; }
  // The interface of the given family (a super class identifier), or null.
  virtual DeviceObjectC* query_interface(const SuperClassIdC& /*id*/) { return nullptr; }
  virtual u32 save(ChunkSaverC* saver) = 0;
  virtual u32 load(ChunkLoaderC* loader) = 0;

 protected:
  ~DeviceObjectC() override = default;

 private:
  u32 state_value_ = 0;
};
