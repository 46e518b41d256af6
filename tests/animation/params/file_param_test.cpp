// The file parameter: class filters, static and animated timing, the step lookup,
// durations and labels, notifications, reference counting and stored file indexes.
#include "animation/params/file_param.h"

#include <gtest/gtest.h>

#include <limits>

#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"
#include "tests/animation/gizmos/test_effect.h"
#include "tests/animation/params/param_test_support.h"

namespace {

// Without arguments the parameter has no filters, no parent and id 0, so a test names just what it
// depends on. The returned pointer ends the parameter.
ModulePtr<FileParamC> make_file_param(SuperClassIdC super_filter = SuperClassIdC(),
                                      ClassIdentifierC class_filter = ClassIdentifierC(),
                                      GizmoBaseC* parent = nullptr, i32 id = 0) {
  return ModulePtr<FileParamC>(
      FileParamC::create_new(parent, "File", super_filter, class_filter, id, 8, true));
}

// An unset filter accepts anything, and when both are set both must match. The last case has the
// right class but the wrong family and is refused. set_file reports nothing, so a refusal shows as
// get_file still returning null.
TEST(FileParam, FiltersDecideWhatIsStored) {
  const ClassIdentifierC scene(0x51, 0x1);
  const ClassIdentifierC image(0x52, 0x2);
  struct Case {
    const char* what;
    u32 super_filter;
    ClassIdentifierC class_filter;
    ClassIdentifierC file_class;
    u32 file_super;
    bool accepted;
  };
  const Case cases[] = {
      {"no filters", SUPERCLASS_NONE, {}, scene, SUPERCLASS_IMPORTER, true},
      {"class matches", SUPERCLASS_NONE, scene, scene, SUPERCLASS_IMPORTER, true},
      {"class differs", SUPERCLASS_NONE, scene, image, SUPERCLASS_IMPORTER, false},
      {"family matches", SUPERCLASS_IMAGE_IMPORTER, {}, image, SUPERCLASS_IMAGE_IMPORTER, true},
      {"family differs", SUPERCLASS_IMAGE_IMPORTER, {}, scene, SUPERCLASS_IMPORTER, false},
      {"both must match", SUPERCLASS_IMAGE_IMPORTER, image, image, SUPERCLASS_IMPORTER, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StubFile file(c.file_class, c.file_super);
    // A new parameter per case, so a file accepted by an earlier case cannot hide a refusal.
    auto param = make_file_param(SuperClassIdC(c.super_filter), c.class_filter);
    param->set_file(0, file.handle());
    EXPECT_EQ(param->get_file(0), c.accepted ? file.handle() : nullptr);
  }
}

// The parameter has no filters here, so the missing importer alone is the reason for the refusal.
TEST(FileParam, HandleWithoutImporterIsRefused) {
  ModulePtr<FileHandleC> folder(FileHandleC::create_new(nullptr, 0));
  auto param = make_file_param();
  param->set_file(0, folder.get());
  EXPECT_EQ(param->get_file(0), nullptr);
}

// Without animation the local time is (time + offset) * scale, cut toward zero: (100 + 10) * 2 =
// 220, and -3 * 0.5 = -1.5 becomes -1. The last case adds two largest 32-bit values and must stay
// at that largest value.
TEST(FileParam, StaticLocalTime) {
  struct Case {
    i32 time, offset;
    float scale;
    i32 local;
  };
  const Case cases[] = {
      {100, 10, 2.0f, 220}, {101, 0, 0.5f, 50},                          // 50.5 truncated
      {-3, 0, 0.5f, -1},                                                 // toward zero
      {0, -40, 1.0f, -40},  {2147483647, 2147483647, 1.0f, 2147483647},  // the sum does not wrap
  };
  StubFile file({1, 1}, SUPERCLASS_IMPORTER);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    auto param = make_file_param();
    param->set_file(0, file.handle());
    param->set_time_offset(0, c.offset);
    param->set_time_scale(0, c.scale);
    FileHandleC* found = nullptr;
    // A start value that no case expects, so a local time that was not written is noticed.
    i32 local = 12345;
    param->get_file(c.time, &found, &local);
    EXPECT_EQ(found, file.handle());
    EXPECT_EQ(local, c.local);
    // The timing was set at time 0 and is read at the case's time: static timing is the same at
    // any time.
    EXPECT_EQ(param->get_time_offset(c.time), c.offset);
    EXPECT_EQ(param->get_time_scale(c.time), c.scale);
  }
}

// With the animated flag on, setting a file adds a key at that time, and setting an offset or
// scale at the same time changes that key. Five calls at two times therefore leave two keys.
TEST(FileParam, AnimatedTimingFollowsTheKeys) {
  StubFile first({1, 1}, SUPERCLASS_IMPORTER);
  StubFile second({1, 1}, SUPERCLASS_IMPORTER);
  auto param = make_file_param();
  param->add_flags(PARAM_FLAG_ANIMATED);
  param->set_file(100, first.handle());
  param->set_time_offset(100, 10);
  param->set_time_scale(100, 2.0f);
  param->set_file(200, second.handle());
  param->set_time_offset(200, 5);
  ControllerC* controller = param->get_controller();
  ASSERT_EQ(controller->get_key_count(), 2);
  // Static timing is untouched by animated edits; the static file follows set_file.
  param->remove_flags(PARAM_FLAG_ANIMATED);
  // Offset and scale still have their defaults, because the calls above went to the keys. The file
  // is different: set_file also updates the static one, so the last file set is found.
  EXPECT_EQ(param->get_time_offset(0), 0);
  EXPECT_EQ(param->get_time_scale(0), 1.0f);
  EXPECT_EQ(param->get_file(0), second.handle());
  // The keys outlive the time the flag was off; the lookups below read them again.
  param->add_flags(PARAM_FLAG_ANIMATED);

  // A key added after the first continues its file and scale, with offset 0.
  auto* key200 = dynamic_cast<FileKeyC*>(controller->get_key(1));
  ASSERT_NE(key200, nullptr);
  // The second key was given no scale of its own, so 2.0 can only come from the key at 100.
  EXPECT_EQ(key200->get_time_scale(), 2.0f);

  struct Case {
    i32 time;
    i32 offset;
    float scale;
  };
  // The key at or before the time decides, without blending: 199 still reads the first key and 200
  // the second. Before the first key, at -50, the first one is used.
  const Case steps[] = {
      {-50, 10, 2.0f}, {100, 10, 2.0f}, {199, 10, 2.0f}, {200, 5, 2.0f}, {900, 5, 2.0f}};
  for (const Case& c : steps) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(param->get_time_offset(c.time), c.offset);
    EXPECT_EQ(param->get_time_scale(c.time), c.scale);
  }
  FileHandleC* found = nullptr;
  i32 local = 0;
  param->get_file(150, &found, &local);
  EXPECT_EQ(found, first.handle());
  // Animated local time counts from the key, not from zero: 150 is 50 after the key at 100, plus
  // offset 10 gives 60, times 2 gives 120.
  EXPECT_EQ(local, (150 - 100 + 10) * 2);
}

// Two ways of finding the key have to differ here: get_file goes through the controller and obeys
// its repeat mode, while get_time_offset steps through the keys and does not.
TEST(FileParam, StepLookupIgnoresTheRepeatModes) {
  StubFile file({1, 1}, SUPERCLASS_IMPORTER);
  auto param = make_file_param();
  param->add_flags(PARAM_FLAG_ANIMATED);
  param->set_file(0, file.handle());
  param->set_time_offset(0, 1);
  param->set_file(100, file.handle());
  param->set_time_offset(100, 2);
  param->get_controller()->set_after_mode(RANGE_REPEAT);
  // The controller's own evaluation wraps 150 to 50 (the first key)...
  FileHandleC* found = nullptr;
  i32 local = 0;
  param->get_file(150, &found, &local);
  // The wrapped time 50 is counted from the key at 0, with that key's offset 1 and the default
  // scale 1, giving 51. The last key would have given (150 - 100 + 2) = 52.
  EXPECT_EQ(local, 50 + 1);
  // ...the step lookup takes the last key.
  EXPECT_EQ(param->get_time_offset(150), 2);
}

TEST(FileParam, OneKeyLocalTime) {
  StubFile file({1, 1}, SUPERCLASS_IMPORTER);
  auto param = make_file_param();
  param->add_flags(PARAM_FLAG_ANIMATED);
  param->set_file(100, file.handle());
  param->set_time_offset(100, 10);
  param->set_time_scale(100, 2.0f);
  FileHandleC* found = nullptr;
  i32 local = 0;
  param->get_file(250, &found, &local);
  EXPECT_EQ(found, file.handle());
  // A single key follows the same rule as several: (250 - 100 + 10) * 2 = 320.
  EXPECT_EQ(local, 320);
}

TEST(FileParam, DurationAndLabels) {
  StubFile file({1, 1}, SUPERCLASS_IMPORTER);
  file.importer()->duration = 1000;
  file.importer()->start_label = 3.0f;
  file.importer()->end_label = 90.0f;
  ModulePtr<FileHandleC> folder(FileHandleC::create_new(nullptr, 0));

  auto param = make_file_param();
  // Without a file the duration is -1, which sets it apart from a file whose duration is 0; the
  // labels are plain 0.
  EXPECT_EQ(param->get_duration(0, nullptr), -1);
  EXPECT_EQ(param->get_start_label(0, nullptr), 0.0f);
  EXPECT_EQ(param->get_end_label(0, nullptr), 0.0f);

  param->set_file(0, file.handle());
  param->set_time_scale(0, 3.0f);
  // The duration is divided by the scale and truncated, 1000 / 3 = 333, while the labels come
  // through unscaled.
  EXPECT_EQ(param->get_duration(0, nullptr), 333);
  EXPECT_EQ(param->get_start_label(0, nullptr), 3.0f);
  EXPECT_EQ(param->get_end_label(0, nullptr), 90.0f);

  // A stored scale of 0 gives a defined answer rather than an undefined conversion.
  param->set_time_scale(0, 0.0f);
  // 1000 / 0 is infinite and is held at the largest i32. With a duration of 0 the quotient 0 / 0
  // is not a number at all, and the answer is 0.
  EXPECT_EQ(param->get_duration(0, nullptr), std::numeric_limits<i32>::max());
  file.importer()->duration = 0;
  EXPECT_EQ(param->get_duration(0, nullptr), 0);

  // A handle that lost its importer.
  param->add_flags(PARAM_FLAG_ANIMATED);
  param->get_controller()->add_key(0);
  // The handle is set on the key itself, because the parameter's own set_file refuses a handle
  // without an importer.
  dynamic_cast<FileKeyC*>(param->get_controller()->get_key(0))->set_file(folder.get());
  EXPECT_EQ(param->get_duration(0, nullptr), -1);
  EXPECT_EQ(param->get_end_label(0, nullptr), 0.0f);
}

// A match returns nonzero and tells the parent gizmo, passing the parameter's id 4 and the time
// from which the file counts: 0 for the static file, the key's time for an animated one.
TEST(FileParam, NotifyFileChanged) {
  StubFile used({1, 1}, SUPERCLASS_IMPORTER);
  StubFile other({1, 1}, SUPERCLASS_IMPORTER);
  ModulePtr<TestEffectC> effect(new TestEffectC());
  FileParamC* param = FileParamC::create_new(effect->gizmo(), "File", {}, {}, 4, 8, true);
  effect->gizmo()->add_parameter(param);

  param->set_file(0, used.handle());
  // Cleared so that the comparison sees nothing but what notify_file_changed sends.
  effect->notifications.clear();
  EXPECT_EQ(param->notify_file_changed(other.handle()), 0u);
  EXPECT_NE(param->notify_file_changed(used.handle()), 0u);
  EXPECT_EQ(effect->notifications, (std::vector<Notification>{{0, 4, 0}}));

  param->add_flags(PARAM_FLAG_ANIMATED);
  // The first key at 300 uses other and the one at 500 uses used, so each call below matches one
  // key and adds one notification.
  param->set_file(300, other.handle());
  param->set_file(500, used.handle());
  effect->notifications.clear();
  param->notify_file_changed(other.handle());
  param->notify_file_changed(used.handle());
  EXPECT_EQ(effect->notifications, (std::vector<Notification>{{0, 4, 300}, {0, 4, 500}}));

  auto orphan = make_file_param();
  orphan->set_file(0, used.handle());
  // The file matches, but without a parent there is nobody to tell, and the result is 0 as if it
  // did not match.
  EXPECT_EQ(orphan->notify_file_changed(used.handle()), 0u);
}

// Counts one reference per use. With animation on, the keys are counted and the static file is
// not.
TEST(FileParam, AddFileReferences) {
  StubFile a({1, 1}, SUPERCLASS_IMPORTER);
  StubFile b({1, 1}, SUPERCLASS_IMPORTER);
  auto param = make_file_param();
  param->add_file_references();  // no file: nothing to count
  param->set_file(0, a.handle());
  param->add_file_references();
  EXPECT_EQ(a.handle()->get_reference_count(), 1);

  param->add_flags(PARAM_FLAG_ANIMATED);
  param->set_file(0, a.handle());
  param->set_file(10, b.handle());
  param->set_file(20, a.handle());
  param->get_controller()->add_key(30);
  // Index 3 is the key just added at 30. Its null file must be skipped in the count.
  dynamic_cast<FileKeyC*>(param->get_controller()->get_key(3))->set_file(nullptr);
  // The static pass left a's count at 1, so it is cleared first; b has not been counted yet.
  a.handle()->reset_references();
  param->add_file_references();
  // The keys at 0 and 20 use a. The static file is also a by now, since set_file updates it, and
  // counting it too would give 3.
  EXPECT_EQ(a.handle()->get_reference_count(), 2);
  EXPECT_EQ(b.handle()->get_reference_count(), 1);
}

// A stored file is an index, not a pointer. Loading therefore runs in two steps: the parameter is
// read and registers a patch, then the patch turns the index into a handle from the list of files.
TEST(FileParam, StoredFileIndexIsPatchedAfterLoading) {
  StubFile file({9, 9}, SUPERCLASS_IMAGE_IMPORTER, 3);
  auto param = make_file_param(SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER), ClassIdentifierC(9, 9));
  param->set_file(0, file.handle());
  param->set_time_offset(0, -12);
  param->set_time_scale(0, 1.5f);
  const Bytes bytes = save_bytes(param.get());
  const auto chunks = list_chunks(bytes);
  ASSERT_EQ(chunk_ids(chunks), (std::vector<u32>{0x1000, 0x8000, 0x8001}));
  // The file's index 3 comes first in the chunk, followed by the super class and the first class
  // number as 32-bit values.
  EXPECT_EQ(read_u32_at(bytes, chunks[1].data_offset), 3u);
  EXPECT_EQ(read_u32_at(bytes, chunks[1].data_offset + 4), SUPERCLASS_IMAGE_IMPORTER);
  EXPECT_EQ(read_u32_at(bytes, chunks[1].data_offset + 8), 9u);

  // Starts without filters, so the filters checked below can only have come from the stored bytes.
  ModulePtr<FileParamC> loaded(new FileParamC());
  LoadRun run(loaded.get(), bytes);
  ASSERT_EQ(run.result, CHUNK_OK);
  ASSERT_EQ(run.loader().get_file_handle_patch_count(), 1u);
  EXPECT_EQ(run.loader().get_file_handle_patch_index(0), 3u);
  EXPECT_EQ(loaded->get_file(0), nullptr);  // not before the patch
  // Four slots, so that index 3 exists; the others stay null.
  std::vector<FileHandleC*> files(4, nullptr);
  files[3] = file.handle();
  run.apply_patches(files);
  EXPECT_EQ(loaded->get_file(0), file.handle());
  EXPECT_EQ(loaded->get_super_class_filter(), SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER));
  EXPECT_EQ(loaded->get_class_filter(), ClassIdentifierC(9, 9));
  EXPECT_EQ(loaded->get_time_offset(0), -12);
  EXPECT_EQ(loaded->get_time_scale(0), 1.5f);
  // Saving again must give the same bytes, which also covers fields this test does not compare one
  // by one.
  EXPECT_EQ(save_bytes(loaded.get()), bytes);
}

TEST(FileParam, KeysAreStoredWithTheirOwnPatches) {
  StubFile first({1, 1}, SUPERCLASS_IMPORTER, 0);
  StubFile second({1, 1}, SUPERCLASS_IMPORTER, 1);
  auto param = make_file_param();
  param->add_flags(PARAM_FLAG_ANIMATED);
  param->set_file(0, first.handle());
  param->set_file(50, second.handle());
  const Bytes bytes = save_bytes(param.get());
  // The animated parameter has one chunk more than the static one, 0x8002, and it stands before
  // the two chunks of the static file.
  EXPECT_EQ(chunk_ids(list_chunks(bytes)), (std::vector<u32>{0x1000, 0x8002, 0x8000, 0x8001}));

  ModulePtr<FileParamC> loaded(new FileParamC());
  LoadRun run(loaded.get(), bytes);
  ASSERT_EQ(run.result, CHUNK_OK) << run.errors();
  EXPECT_EQ(run.loader().get_file_handle_patch_count(), 3u);  // two keys, the static file
  run.apply_patches({first.handle(), second.handle()});
  EXPECT_EQ(loaded->get_file(10), first.handle());
  EXPECT_EQ(loaded->get_file(60), second.handle());
  EXPECT_EQ(save_bytes(loaded.get()), bytes);
}

// Offset and scale are stored along with the file. Without one, the 99 and 4.0 set here are lost
// and the loaded parameter has the defaults 0 and 1, while its flags survive.
TEST(FileParam, WithoutFileNeitherFileChunkIsStored) {
  auto param = make_file_param();
  param->set_time_offset(0, 99);
  param->set_time_scale(0, 4.0f);
  const Bytes bytes = save_bytes(param.get());
  EXPECT_EQ(chunk_ids(list_chunks(bytes)), (std::vector<u32>{0x1000}));
  ModulePtr<FileParamC> loaded(new FileParamC());
  EXPECT_EQ(LoadRun(loaded.get(), bytes).result, CHUNK_OK);
  EXPECT_EQ(loaded->get_time_offset(0), 0);
  EXPECT_EQ(loaded->get_time_scale(0), 1.0f);
  EXPECT_EQ(loaded->get_flags(), param->get_flags());
  EXPECT_NE(loaded->get_flags() & PARAM_FLAG_FILE, 0u);
}

// The first edit adds the key at 40 and the second changes it, so both edits take a snapshot of
// the controller and of the key, but one object is recorded as added.
TEST(FileParam, UndoOfAnAnimatedFileChange) {
  StubFile file({1, 1}, SUPERCLASS_IMPORTER);
  auto param = make_file_param();
  param->add_flags(PARAM_FLAG_ANIMATED);
  RecordingUndoC undo;
  param->set_undo(&undo);
  param->set_file(40, file.handle());
  param->set_time_scale(40, 3.0f);
  // The recorder is destroyed before the parameter, since it was declared later, so nothing may
  // still point to it. The last two checks confirm that for the controller and its key.
  param->set_undo(nullptr);
  ControllerC* controller = param->get_controller();
  KeyC* key = controller->get_key(0);
  EXPECT_EQ(undo.snapshots_of(controller), 2);  // one per edit
  EXPECT_EQ(undo.snapshots_of(key), 2);
  EXPECT_EQ(undo.count_kind(UNDO_ADDED), 1);
  EXPECT_EQ(controller->get_undo(), nullptr);
  EXPECT_EQ(key->get_undo(), nullptr);
}

}  // namespace
