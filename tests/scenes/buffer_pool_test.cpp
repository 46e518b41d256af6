// The "Scene to Image" buffer pool and render-to-texture on a recording device: buffers
// shared by texture size, kept or released when the pool is rebuilt, none for scenes
// without area or when a buffer cannot be made, and eval_state's steps in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/device/device_list.h"
#include "animation/time/time_base.h"
#include "scenes/importers/scene_buffer_pool.h"
#include "tests/scenes/fake_device.h"
#include "tests/support/scene_test_support.h"

namespace {

using namespace scenes_test;

class BufferPool : public ::testing::Test {
 protected:
  // probe_calls is shared by all tests, so what an earlier one left is cleared here.
  BufferPool() : files_(FileListC::create_new()), device_(new FakeDeviceC(&journal_)) {
    devices_.add_device(device_);
    probe_calls.clear();
  }

  // The pool belongs to nested_scenes() and outlives the fixture. It becomes empty again when
  // files_ lets go of the last importer.
  SceneBufferPoolC& pool() { return nested_scenes().get_buffer_pool(); }

  // Adds two files, the scene and then its image importer, so the first image has index 1, the
  // second 3, and so on. The indexes given to remove_file rely on this.
  SceneToImageImporterC* image_of_size(std::int32_t width, std::int32_t height) {
    return add_image_file(files_.get(), add_scene_file(files_.get(), width, height));
  }

  // The pool's entries as "WxH #serial" ("WxH -" without buffer).
  std::vector<std::string> entries() {
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < pool().get_entry_count(); ++i) {
      const SceneBufferEntryC* entry = pool().get_entry(i);
      std::string text = std::to_string(entry->width) + "x" + std::to_string(entry->height) + " ";
      // Serials count the buffers in the order they were made, so an unchanged number after a
      // rebuild means that the buffer was kept and not made anew.
      text += entry->buffer != nullptr
                  ? "#" + std::to_string(static_cast<FakeBufferC*>(entry->buffer)->serial())
                  : "-";
      texts.push_back(text);
    }
    return texts;
  }

  // Releases the importer of file index (and its handle); later indexes shift down.
  void remove_file(std::uint32_t index) { files_->remove_file_at(index); }

  // The order of these members matters. They are destroyed from the last to the first, so the
  // files and their importers go while the devices and the journal, which counts released buffers,
  // still exist.
  DeviceJournal journal_;
  DeviceListC devices_;
  ModulePtr<FileListC> files_;
  FakeDeviceC* device_;  // owned by devices_
  TimeBaseC time_{120, 4, 2};
};

TEST_F(BufferPool, EachOwnerKeepsAPoolOfItsOwn) {
  // Another owner's importer of a scene the same size, made as its registry makes it.
  SceneClassesC other;
  SceneToImageImporterC* mine = image_of_size(640, 480);  // files 0, 1
  FileHandleC* scene = add_scene_file(files_.get(), 640, 480);  // file 2
  // Made through the other owner's class description, which is what ties the importer to that
  // owner's pool; the scene file it shows is in the same list as mine.
  auto* theirs = static_cast<SceneToImageImporterC*>(other.get_descs()[1]->create());
  ASSERT_NE(theirs, nullptr);
  theirs->set_scene_file(scene);
  files_->add_file(theirs, 0);  // file 3
  EXPECT_EQ(pool().get_importers(), std::vector<SceneToImageImporterC*>{mine});
  EXPECT_EQ(other.get_nested_scenes().get_buffer_pool().get_importers(),
            std::vector<SceneToImageImporterC*>{theirs});

  mine->initialize(1, &devices_, &time_);
  EXPECT_TRUE(pool().is_valid());
  EXPECT_FALSE(other.get_nested_scenes().get_buffer_pool().is_valid());
  EXPECT_EQ(journal_.buffers_made, 1);
  theirs->initialize(1, &devices_, &time_);
  EXPECT_EQ(journal_.buffers_made, 2) << "the same size in another owner is another buffer";
  EXPECT_EQ(other.get_nested_scenes().get_buffer_pool().get_entry_count(), 1);

  // Copies made from theirs belong to the same owner.
  ModulePtr<SceneToImageImporterC> copy(theirs->create());
  EXPECT_EQ(other.get_nested_scenes().get_buffer_pool().get_importers().size(), 2u);
  copy.reset();
  remove_file(3);
  EXPECT_TRUE(other.get_nested_scenes().get_buffer_pool().get_importers().empty());
  EXPECT_EQ(pool().get_importers(), std::vector<SceneToImageImporterC*>{mine});
}

TEST_F(BufferPool, ImportersShareOneBufferPerTextureSize) {
  SceneToImageImporterC* a = image_of_size(640, 480);  // files 0, 1
  SceneToImageImporterC* b = image_of_size(600, 400);  // files 2, 3
  SceneToImageImporterC* c = image_of_size(1024, 768);  // files 4, 5
  SceneToImageImporterC* d = image_of_size(800, 600);   // files 6, 7
  EXPECT_FALSE(pool().is_valid());
  // Initializing one importer builds the pool for all four. Each side becomes a power of two: 640
  // x 480 and 600 x 400 both give 512 x 512, 1024 x 768 gives 1024 x 1024 and 800 x 600 gives 1024
  // x 512.
  c->initialize(1, &devices_, &time_);

  EXPECT_TRUE(pool().is_valid());
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"512x512 #1", "1024x1024 #2", "1024x512 #3"}));
  EXPECT_EQ(a->get_buffer_slot(), 0);
  EXPECT_EQ(b->get_buffer_slot(), 0);
  EXPECT_EQ(c->get_buffer_slot(), 1);
  EXPECT_EQ(d->get_buffer_slot(), 2);
  EXPECT_EQ(static_cast<FakeBufferC*>(pool().get_entry(0)->buffer)->flags(),
            RENDER_BUFFER_TEXTURE);
  EXPECT_EQ(journal_.calls, (std::vector<std::string>{"init 1 512x512", "init 2 1024x1024",
                                                      "init 3 1024x512"}));

  // Other reasons leave the pool alone; a valid pool is not rebuilt.
  journal_.calls.clear();
  a->initialize(2, &devices_, &time_);
  a->eval_state(0, nullptr, &time_);
  EXPECT_EQ(journal_.buffers_made, 3);
  EXPECT_EQ(journal_.buffers_released, 0);
}

TEST_F(BufferPool, RebuildKeepsTheSizesStillUsedAndTheLastImporterReleasesAll) {
  SceneToImageImporterC* a = image_of_size(640, 480);
  image_of_size(600, 400);
  image_of_size(1024, 768);
  a->initialize(1, &devices_, &time_);
  RenderBufferC* shared = pool().get_entry(0)->buffer;

  // Removing an importer only marks the pool as out of date. Its buffer is released by the next
  // rebuild, here the one that eval_state starts.
  remove_file(5);  // the 1024 x 1024 importer
  EXPECT_FALSE(pool().is_valid());
  a->eval_state(0, &devices_, &time_);  // rebuilds on demand
  EXPECT_EQ(entries(), (std::vector<std::string>{"512x512 #1"}));
  EXPECT_EQ(pool().get_entry(0)->buffer, shared);
  EXPECT_EQ(journal_.buffers_made, 2);
  EXPECT_EQ(journal_.buffers_released, 1);

  // The 600 x 400 importer still needs 512 x 512, so the buffer stays although the importer that
  // first asked for it is gone.
  remove_file(1);  // a
  pool().rebuild(&devices_);
  EXPECT_EQ(entries(), (std::vector<std::string>{"512x512 #1"}));
  EXPECT_EQ(journal_.buffers_released, 1);

  // Two files are gone by now, so index 2 is the importer of the 600 x 400 scene.
  remove_file(2);  // the last importer: every buffer goes at once
  EXPECT_EQ(pool().get_entry_count(), 0);
  EXPECT_EQ(journal_.buffers_released, 2);
  EXPECT_TRUE(pool().get_importers().empty());
}

TEST_F(BufferPool, AnImporterThatIsNotAliveKeepsItsSlotButNotItsSize) {
  SceneToImageImporterC* a = image_of_size(640, 480);
  SceneToImageImporterC* c = image_of_size(1024, 768);
  a->initialize(1, &devices_, &time_);
  c->set_alive(false);
  EXPECT_FALSE(pool().is_valid());
  pool().rebuild(&devices_);
  EXPECT_EQ(entries(), (std::vector<std::string>{"512x512 #1"}));
  // The pool has one entry now, so slot 1 points past its end. A slot must be checked against the
  // entry count before use, and the two calls below must do nothing.
  EXPECT_EQ(c->get_buffer_slot(), 1);  // now outside the pool

  journal_.calls.clear();
  c->eval_state(0, &devices_, &time_);
  c->bind_image(device_, 40);
  EXPECT_TRUE(journal_.calls.empty());

  c->set_alive(true);
  c->eval_state(0, &devices_, &time_);
  // The buffer is #3 because #2 was released when the importer was not alive.
  EXPECT_EQ(entries(), (std::vector<std::string>{"512x512 #1", "1024x1024 #3"}));
}

TEST_F(BufferPool, WithoutAGraphicsDeviceThePoolStaysEmpty) {
  SceneToImageImporterC* a = image_of_size(640, 480);
  DeviceListC no_devices;
  a->initialize(1, &no_devices, &time_);
  EXPECT_EQ(pool().get_entry_count(), 0);
  EXPECT_EQ(journal_.buffers_made, 0);
  // A pool built without a device counts as built, so a device offered by a later evaluation does
  // not make the buffers by itself.
  a->eval_state(0, &devices_, &time_);
  a->eval_state(0, nullptr, &time_);
  EXPECT_TRUE(journal_.calls.empty());

  // Buffers kept from an earlier pool go when no device takes them.
  a->set_alive(true);
  pool().rebuild(&devices_);
  ASSERT_EQ(journal_.buffers_made, 1);
  a->set_alive(true);
  pool().rebuild(&no_devices);
  EXPECT_EQ(journal_.buffers_released, 1);
}

TEST_F(BufferPool, NoBufferForScenesWithoutAreaOrWhenInitFails) {
  SceneToImageImporterC* flat = image_of_size(0, 480);
  SceneToImageImporterC* none = add_image_file(files_.get(), nullptr);
  flat->initialize(1, &devices_, &time_);
  // A scene with width 0 still gets an entry and a slot, only without a buffer. An importer
  // without a scene gets neither and keeps slot -1.
  EXPECT_EQ(entries(), (std::vector<std::string>{"0x512 -"}));
  EXPECT_EQ(flat->get_buffer_slot(), 0);
  EXPECT_EQ(none->get_buffer_slot(), -1);
  EXPECT_EQ(journal_.buffers_made, 0);

  device_->init_works = false;
  SceneToImageImporterC* failing = image_of_size(640, 480);
  pool().rebuild(&devices_);
  EXPECT_EQ(entries(), (std::vector<std::string>{"0x512 -", "512x512 -"}));
  // The one buffer made is that of the 640 x 480 scene. It is released at once when its init
  // fails, while its entry stays; for the scene without area none is even tried.
  EXPECT_EQ(journal_.buffers_made, 1);
  EXPECT_EQ(journal_.buffers_released, 1);

  journal_.calls.clear();
  // Covers both ways to be without a buffer, an entry that holds none and no slot at all. Neither
  // may touch the device.
  for (SceneToImageImporterC* image : {flat, none, failing}) {
    image->eval_state(0, &devices_, &time_);
    image->bind_image(device_, 40);
  }
  EXPECT_TRUE(journal_.calls.empty());
}

TEST_F(BufferPool, RenderToTextureStepByStep) {
  FileHandleC* scene_file = add_scene_file(files_.get(), 640, 480, 0.0f, 0.0f, 1.0f);
  SceneC* scene = scene_of(scene_file);
  add_layer(scene, {new_probe("back")});
  // The layer starts at 100 and the effect at 10 within it, so at time 500 the effect sees 500 -
  // 100 - 10 = 390.
  add_layer(scene, {new_probe("front", 10)}, 100);
  SceneToImageImporterC* image = add_image_file(files_.get(), scene_file);
  image->initialize(1, &devices_, &time_);
  // The window gets a layout unlike the scene's, so the test can tell that the buffer uses the
  // scene's 640 x 480 and that the window's own layout is left as it was.
  device_->viewport()->set_layout(Box2C(Vector2C(-80, 0), Vector2C(720, 480)));
  device_->viewport()->set_reference_layout(Box2C(Vector2C(0, 0), Vector2C(640, 480)));
  journal_.calls.clear();

  image->eval_state(500, &devices_, &time_);
  image->bind_image(device_, 40);
  // The order is the point of this list: the buffer becomes the target before begin_scene, its
  // viewport is set before the clear, and the window is the target again before the buffer is
  // bound as a texture.
  const std::vector<std::string> expected = {
      "target 1",
      "begin_scene",
      "buffer 1 reference (0, 0)-(640, 480)",
      "buffer 1 layout (0, 0)-(640, 480)",
      "clear 15 255 1.000000 0",
      "push_state",
      "buffer 1 reference (0, 0)-(0, 0)",  // what the buffer's viewport held before
      "buffer 1 layout (0, 0)-(0, 0)",
      "pop_state",
      "end_scene",
      "present",
      "target window",
      "bind 1 40",
  };
  EXPECT_EQ(journal_.calls, expected);
  // Layers from the last to the first, each effect at its local time.
  EXPECT_EQ(probe_calls, (std::vector<std::string>{"front@390", "back@500"}));
  EXPECT_EQ(device_->viewport()->get_layout(), Box2C(Vector2C(-80, 0), Vector2C(720, 480)));
}

TEST_F(BufferPool, ABufferThatIsNotReadyGivesTheTargetBack) {
  SceneToImageImporterC* image = image_of_size(640, 480);
  add_layer(scene_of(image->get_scene_file()), {new_probe("probe")});
  image->initialize(1, &devices_, &time_);
  // A state value of 1 makes the buffer not ready. That is found only after the target was
  // switched, so eval_state must switch back, or later drawing would go into the texture instead
  // of the window.
  pool().get_entry(0)->buffer->set_state_value(1);
  journal_.calls.clear();
  image->eval_state(0, &devices_, &time_);
  EXPECT_EQ(journal_.calls, (std::vector<std::string>{"target 1", "target window"}));
  EXPECT_TRUE(probe_calls.empty());
}

}  // namespace
