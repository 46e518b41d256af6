// What the initialize pass needs of a document's scene: its tempo settings and a way
// to initialise all of its effects. SceneC provides these operations by deriving from
// this class, so DocumentAccessC (and the device that keeps it) never depends on the
// rest of the scene.
#pragma once

#include <cstdint>

class DeviceListC;
class TimeBaseC;

class InitializableSceneC {
 public:
  virtual std::int32_t get_beats_per_minute() = 0;
  virtual std::int32_t get_beat_subdivision() = 0;
  virtual std::int32_t get_time_setting_b() = 0;
  // Calls initialize on every effect of every layer, layers and effects in index
  // order; returns the number of layers.
  virtual std::int32_t initialize_effects(std::uint32_t reason, DeviceListC* device_list,
                                          TimeBaseC* time) = 0;

 protected:
  // Scenes are released through their own object base, never through this class.
  ~InitializableSceneC() = default;
};
