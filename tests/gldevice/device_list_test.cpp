/*
 * Checks that DeviceListC finds devices in the order they were added, by class or by super class,
 * and releases those it owns, on removal and at its own end. Test devices write a tag to a shared
 * vector when released, so the vector shows which ones ended and in what order. The last test
 * looks up a real OpenGLDeviceC without opening a window.
 */
#include "animation/device/device_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "gldevice/opengl_device.h"

namespace {

// Records its own release so the test sees what the list ends.
class CountedDeviceC : public DeviceObjectC {
 public:
  CountedDeviceC(ClassIdentifierC id, SuperClassIdC family, std::vector<int>* released, int tag)
      : id_(id), family_(family), released_(released), tag_(tag) {}
  ModuleObjectC* create() override { return nullptr; }
  // The tag is written first because no member may be touched after delete this.
  void release() override {
    released_->push_back(tag_);
    delete this;
  }
  SuperClassIdC get_super_class_id() override { return family_; }
  ClassIdentifierC get_class_id() override { return id_; }
  const char* get_class_name() override { return "Counted"; }
  bool is_device() override { return true; }
  u32 save(ChunkSaverC*) override { return 0; }
  u32 load(ChunkLoaderC*) override { return 0; }

 private:
  ClassIdentifierC id_;
  SuperClassIdC family_;
  std::vector<int>* released_;
  int tag_;
};

TEST(DeviceList, FindsInListOrderAndReleasesWhatItOwns) {
  // Outside the block, so it outlives the list and catches what the list's destructor releases.
  std::vector<int> released;
  {
    DeviceListC list;
    auto* sound = new CountedDeviceC({0, 5}, SuperClassIdC(0x3000009), &released, 1);
    auto* first = new CountedDeviceC({0, 10000}, SUPERCLASS_GRAPHICS_DEVICE, &released, 2);
    auto* second = new CountedDeviceC({0, 10000}, SUPERCLASS_GRAPHICS_DEVICE, &released, 3);
    list.add_device(sound);
    list.add_device(first);
    list.add_device(second);
    // A null device is ignored, so the count stays 3.
    list.add_device(nullptr);
    EXPECT_EQ(list.get_device_count(), 3u);
    EXPECT_EQ(list.find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE), first);
    EXPECT_EQ(list.find_device_by_class(ClassIdentifierC(0, 5)), sound);
    EXPECT_EQ(list.find_device_by_class(ClassIdentifierC(1, 5)), nullptr);
    EXPECT_EQ(list.find_device_by_super_class(SUPERCLASS_VIEWPORT), nullptr);
    EXPECT_EQ(list.get_device(2), second);
    EXPECT_EQ(list.get_device(3), nullptr);

    // Two devices have this class; just the first one goes, and second then answers the lookup.
    list.remove_device(ClassIdentifierC(0, 10000));
    EXPECT_EQ(released, std::vector<int>{2});
    EXPECT_EQ(list.find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE), second);
    list.remove_device(ClassIdentifierC(9, 9));
    EXPECT_EQ(list.get_device_count(), 2u);
  }
  // Tag 2 went by removal; the destructor then released the rest in list order, sound (1) before
  // second (3).
  EXPECT_EQ(released, (std::vector<int>{2, 1, 3}));
}

TEST(DeviceList, HoldsTheOpenGLDeviceAsPlugInsFindIt) {
  DeviceListC list;
  list.add_device(new OpenGLDeviceC());
  DeviceObjectC* device = list.find_device_by_super_class(SUPERCLASS_GRAPHICS_DEVICE);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->get_class_id(), ClassIdentifierC(0, 10000));
  EXPECT_NE(device->query_interface(SUPERCLASS_VIEWPORT), nullptr);
  EXPECT_NE(device->query_interface(SUPERCLASS_GUI_DRAW), nullptr);
}

}  // namespace
