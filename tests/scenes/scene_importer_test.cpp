// The "Scene" and "Scene to Image" importers without a device: descriptors and their
// registration order, texture sizes, info texts and labels, reference files, the
// "Scene" parameter's class filter, and their records through the document writer and
// reader, whole and damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "animation/keys/controller.h"
#include "animation/params/file_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/document/document_format.h"
#include "engine/document/document_writer.h"
#include "animation/time/time_base.h"
#include "scenes/importers/scene_buffer_pool.h"
#include "tests/scenes/fake_device.h"
#include "tests/support/scene_test_support.h"

namespace {

using namespace scenes_test;

// One index runs through both the table and the registry, so the order of registration is part of
// what is checked.
TEST(SceneClassDescriptors, RegisteredInOrderWithTheirIdentifiers) {
  struct Expected {
    const char* name;
    ClassIdentifierC id;
    std::uint32_t super_class;
    std::int32_t type;
    const char* help;
  };
  const Expected expected[] = {
      {"Scene", {0, 11}, 0x2000000, 5, "int://SceneImport.html"},
      {"Scene to Image", {0, 12}, 0x2000001, 4, "int://SceneToImageImport.html"},
      {"Scene Effect", {0, 10}, 0x1000000, 1, "int://SceneEffect.html"},
  };
  // Declared before the registry and therefore destroyed after it, so the descriptors outlive the
  // registry that lists them.
  SceneClassesC scene_classes;
  ClassRegistryC registry;
  scene_classes.register_with(registry);
  ASSERT_EQ(registry.get_class_count(), 3);
  for (std::uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    PluginClass::ClassDescC* desc = registry.get_classdesc_at(i);
    // Stops before the descriptor is dereferenced below.
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc->get_class_name(), expected[i].name);
    EXPECT_STREQ(desc->get_class_desc(), expected[i].name);
    EXPECT_EQ(desc->get_class_id(), expected[i].id);
    EXPECT_EQ(desc->get_super_class_id(), SuperClassIdC(expected[i].super_class));
    EXPECT_EQ(desc->get_class_type(), expected[i].type);
    EXPECT_STREQ(desc->get_help_locator(), expected[i].help);
    EXPECT_EQ(desc->get_extension_count(), 0);
    EXPECT_EQ(desc->get_needed_device_count(), 0);
    // The pointer must be valid even though the count is 0: it leads to a blank identifier, not to
    // null.
    EXPECT_EQ(*desc->get_needed_device(0), ClassIdentifierC());
    EXPECT_NE(std::strlen(desc->get_author_text()), 0u);
    EXPECT_NE(std::strlen(desc->get_copyright_text()), 0u);
    EXPECT_NE(std::strlen(desc->get_web_address()), 0u);

    // The registry makes an instance that answers the same identifiers.
    ModulePtr<ModuleObjectC> object(registry.create_instance(expected[i].id));
    ASSERT_NE(object, nullptr);
    // Importers and effects share no interface for these questions, so the cast decides which
    // branch asks them. An object that is neither fails at the assertion in the other branch.
    if (auto* importer = dynamic_cast<ImportableBaseC*>(object.get())) {
      EXPECT_EQ(importer->get_class_id(), expected[i].id);
      EXPECT_STREQ(importer->get_class_name(), expected[i].name);
      EXPECT_EQ(importer->get_super_class_id(), SuperClassIdC(expected[i].super_class));
    } else {
      auto* effect = dynamic_cast<EffectBaseC*>(object.get());
      ASSERT_NE(effect, nullptr);
      EXPECT_EQ(effect->get_class_id(), expected[i].id);
      EXPECT_STREQ(effect->get_class_name(), expected[i].name);
      EXPECT_EQ(effect->get_super_class_id(), SuperClassIdC(expected[i].super_class));
    }
  }
  ModulePtr<SceneImporterC> scene(new SceneImporterC());
  ModulePtr<SceneToImageImporterC> image(new SceneToImageImporterC(nested_scenes()));
  // This is the identifier of "Scene Effect" in the table above, so a scene file is shown by that
  // effect unless another is chosen. The image names a class that is not among the three
  // registered here.
  EXPECT_EQ(scene->get_default_effect(), ClassIdentifierC(0, 10));
  EXPECT_EQ(image->get_default_effect(), ClassIdentifierC(0, 100));
  EXPECT_TRUE(scene->host_query_3());
  EXPECT_TRUE(image->host_query_3());
}

// Picks between the two powers of two around the dimension. For 640 the lower one is 512 and the
// limit about 682, so it stays at 512; 800 is past that and goes up to 1024. For 480 the lower
// power is 256 with a limit near 341, so it goes up to 512. A result of 0 stands for a size that
// cannot be used.
TEST(TextureSize, RoundsDownBelowFourThirdsOfTheLowerPower) {
  struct Case {
    std::int32_t dimension;
    std::int32_t size;
  };
  const Case cases[] = {
      {640, 512},  {480, 512},   {600, 512},   {800, 1024}, {512, 512},
      {1, 1},      {2, 2},       {3, 4},       {1364, 1024},  // just below 4/3 x 1024
      {1365, 2048},                                            // at 4/3 x 1024 (integer halves)
      {0, 0},      {-640, 0},                                  // no area, nothing to draw into
      {(1 << 30) + 1, 1 << 30},                                // rounds down to the largest i32 power
      {INT32_MAX, 0},                                          // would need 2^31
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texture_size(c.dimension), c.size) << c.dimension;
  }
}

// The importer holds no copies of these values: changes made to the scene after construction show
// in the next answer.
TEST(SceneImporter, InfoDurationAndLabelsComeFromTheScene) {
  ModulePtr<SceneImporterC> importer(new SceneImporterC());
  SceneC* scene = importer->get_scene();
  ASSERT_NE(scene, nullptr);
  scene->set_layout_size(640, 480);
  for (int i = 0; i < 3; ++i) {
    scene->add_layer(LayerC::create_new(scene));
  }
  scene->set_length(161792);
  // The second number is the one that enters the end label; the first does not appear in the
  // calculation.
  scene->set_time_settings(4, 8);
  EXPECT_STREQ(importer->get_info(), "640 x 480, 3 layers");
  EXPECT_EQ(importer->get_duration(nullptr), 161792);
  EXPECT_EQ(importer->get_start_label(nullptr), 0.0f);
  EXPECT_EQ(importer->get_end_label(nullptr), 5056.0f);  // 161792 x 8 / 256
  // Truncated toward zero, without overflowing for long scenes.
  scene->set_length(-1000);
  // -1000 x 8 / 256 is -31.25; rounding down would give -32.
  EXPECT_EQ(importer->get_end_label(nullptr), -31.0f);
  scene->set_length(INT32_MAX);
  // INT32_MAX x 8 does not fit into 32 bits, so the product needs a wider type. The expected value
  // is cast to float because 67108863 has more digits than a float holds, and both sides must
  // round alike.
  EXPECT_EQ(importer->get_end_label(nullptr), static_cast<float>(INT32_MAX / 32));

  scene->set_name("Intro");
  EXPECT_STREQ(importer->get_filename(), "Intro");
  // Replaces the file name by the class name, so the "Intro" taken from the scene is gone
  // afterwards.
  EXPECT_TRUE(importer->host_query_1(nullptr));
  EXPECT_STREQ(importer->get_filename(), "Scene");
}

// The same two ways as for the effect, seen at the scene's layers: copy() gives the new importer
// layers of its own, restore() lets it use those of the source.
TEST(SceneImporter, CopyDuplicatesTheSceneAndRestoreSharesIt) {
  ModulePtr<SceneImporterC> source(new SceneImporterC());
  source->get_scene()->set_layout_size(320, 200);
  source->get_scene()->add_layer(LayerC::create_new(source->get_scene()));

  ModulePtr<SceneImporterC> copy(source->create());
  copy->copy(source.get());
  EXPECT_STREQ(copy->get_info(), "320 x 200, 1 layers");
  // The matching text above would also hold for a shared scene; different layer pointers rule that
  // out.
  EXPECT_NE(copy->get_scene()->get_layer(0), source->get_scene()->get_layer(0));

  ModulePtr<SceneImporterC> snapshot(source->create(source.get()));
  snapshot->restore(source.get());
  EXPECT_EQ(snapshot->get_scene()->get_layer(0), source->get_scene()->get_layer(0));
  snapshot.reset();  // restore data releases nothing it shares
  // Asks the source after the snapshot is gone, which would fail if the snapshot had released the
  // scene's layer.
  EXPECT_EQ(source->get_scene()->get_layer_count(), 1u);
}

// Files 0 and 1 are scenes that the scene of file 2 refers to.
class ReferenceFiles : public ::testing::Test {
 protected:
  // The order of these calls sets the file indices 0, 1 and 2.
  ReferenceFiles() : files_(FileListC::create_new()) {
    first_ = add_scene_file(files_.get(), 640, 480);
    second_ = add_scene_file(files_.get(), 320, 240);
    outer_ = add_scene_file(files_.get(), 800, 600);
  }

  ModulePtr<FileListC> files_;
  // These three are plain pointers into the file list, which keeps the handles for as long as the
  // fixture lives.
  FileHandleC* first_;
  FileHandleC* second_;
  FileHandleC* outer_;
};

// References are listed by layer, then by effect, then by key. The still effect adds one, the
// animated one two of its three keys, the empty one none. The first file appears twice, so a
// caller must not take the list as a set of distinct files.
TEST_F(ReferenceFiles, AnAnimatedParameterCountsEachKeyWithAFile) {
  SceneC* scene = scene_of(outer_);
  SceneEffectC* still = new_scene_effect(first_);
  SceneEffectC* animated = new_scene_effect(nullptr);
  FileParamC* param = animated->scene_param();
  // Set before the files, so that the calls below make keys at 0, 100 and 200 instead of replacing
  // one fixed value.
  param->add_flags(PARAM_FLAG_ANIMATED);
  param->set_file(0, second_);
  param->set_file(100, nullptr);
  param->set_file(200, first_);
  // Makes sure there really are three keys; otherwise a count of 3 below could come about in
  // another way.
  ASSERT_EQ(param->get_controller()->get_key_count(), 3);
  SceneEffectC* empty = new_scene_effect(nullptr);
  add_layer(scene, {new_probe("probe"), still});
  add_layer(scene, {animated, empty});

  auto* importer = static_cast<SceneImporterC*>(outer_->get_importable());
  ASSERT_EQ(importer->get_reference_file_count(), 3);
  EXPECT_EQ(importer->get_reference_file(0), first_);   // layer 0, the still effect
  EXPECT_EQ(importer->get_reference_file(1), second_);  // layer 1, key at 0
  EXPECT_EQ(importer->get_reference_file(2), first_);   // key at 200; the key at 100 has none
  EXPECT_EQ(importer->get_reference_file(3), nullptr);
  EXPECT_EQ(importer->get_reference_file(-1), nullptr);

  // Animated without a controller's keys it counts nothing; static, its file once.
  param->remove_flags(PARAM_FLAG_ANIMATED);
  // The animated effect now has one fixed value without a file and adds nothing, which leaves the
  // still effect's file.
  param->set_file(0, nullptr);
  EXPECT_EQ(importer->get_reference_file_count(), 1);
}

TEST_F(ReferenceFiles, SceneToImageRefersToItsSceneFileOnly) {
  FileHandleC* image_handle = nullptr;
  // Created without a scene file, so the checks below describe an importer with nothing to show:
  // sizes, duration and end label are 0 and the text is empty, without a crash on the missing
  // scene.
  SceneToImageImporterC* image = add_image_file(files_.get(), nullptr, &image_handle);
  EXPECT_EQ(image->get_reference_file_count(), 0);
  EXPECT_EQ(image->get_reference_file(0), nullptr);
  EXPECT_EQ(image->get_width(), 0.0f);
  EXPECT_EQ(image->get_height(), 0.0f);
  EXPECT_EQ(image->get_duration(nullptr), 0);
  EXPECT_EQ(image->get_end_label(nullptr), 0.0f);
  EXPECT_STREQ(image->get_info(), "");

  image->set_scene_file(first_);
  // Set on the scene after the importer got its file; duration and label still follow it.
  scene_of(first_)->set_length(2048);
  EXPECT_EQ(image->get_reference_file_count(), 1);
  EXPECT_EQ(image->get_reference_file(0), first_);
  EXPECT_EQ(image->get_reference_file(1), nullptr);
  EXPECT_EQ(image->get_width(), 640.0f);
  EXPECT_EQ(image->get_height(), 480.0f);
  EXPECT_EQ(image->get_duration(nullptr), 2048);
  EXPECT_EQ(image->get_end_label(nullptr), 16.0f);  // 2048 x 2 / 256
  EXPECT_STREQ(image->get_info(), "640 x 480");
  // The importer reports its size but offers no pixels to read, so a caller must be ready for null
  // here.
  EXPECT_EQ(image->get_channel_count(), 0);
  EXPECT_EQ(image->get_pixels(), nullptr);

  // The text stays what it was while there is no scene; a file that is no "Scene"
  // file has none.
  image->set_scene_file(image_handle);
  EXPECT_EQ(image->get_referenced_scene(), nullptr);
  EXPECT_STREQ(image->get_info(), "640 x 480");
  EXPECT_EQ(image->get_width(), 0.0f);

  EXPECT_TRUE(image->host_query_1(nullptr));
  EXPECT_STREQ(image->get_filename(), "Scene to Image");
}

// The filter names one exact class, identifier (0, 11), and leaves the super class open.
TEST_F(ReferenceFiles, TheSceneParameterTakesOnlySceneFiles) {
  FileHandleC* image_handle = nullptr;
  add_image_file(files_.get(), first_, &image_handle);
  ModulePtr<SceneEffectC> effect(new SceneEffectC(nested_scenes()));
  FileParamC* param = effect->scene_param();
  EXPECT_EQ(param->get_class_filter(), ClassIdentifierC(0, 11));
  EXPECT_EQ(param->get_super_class_filter(), SuperClassIdC(0));

  // The image file is refused although it has a scene behind it, and the parameter stays empty.
  // The scene file passes right after, so it is the class that decides.
  effect->set_default_file(0, image_handle);
  EXPECT_EQ(param->get_file(0), nullptr);
  effect->set_default_file(0, second_);
  EXPECT_EQ(param->get_file(0), second_);
}

// A device class the document needs to load without a box.
class FakeDeviceDescC : public PluginClass::ClassDescC {
 public:
  ModuleObjectC* create() override { return new FakeDeviceC(&journal); }
  std::int32_t get_class_type() override { return CLASS_TYPE_DEVICE; }
  ClassIdentifierC get_class_id() override { return ClassIdentifierC(0x7E57, 1); }
  SuperClassIdC get_super_class_id() override { return SUPERCLASS_GRAPHICS_DEVICE; }
  const char* get_class_name() override { return "Fake Device"; }
  const char* get_class_desc() override { return "Fake Device"; }
  const char* get_author_text() override { return ""; }
  const char* get_copyright_text() override { return ""; }
  const char* get_web_address() override { return ""; }
  const char* get_help_locator() override { return ""; }
  std::int32_t get_extension_count() override { return 0; }
  const char* get_extension(std::int32_t) override { return nullptr; }
  std::int32_t get_needed_device_count() override { return 0; }
  // Null is acceptable here because the count above is 0.
  const ClassIdentifierC* get_needed_device(std::int32_t) override { return nullptr; }

  // Public and shared by the devices this descriptor creates, so that a test can read what a
  // device made during loading recorded.
  DeviceJournal journal;
};

// Holds what loading needs: a registry with the scene classes, the probe effect and the fake
// device. The tests build a document, write it to memory, and load it as it is, extended or cut
// short.
class SceneRecords : public ::testing::Test {
 protected:
  SceneRecords() {
    scene_classes_.register_with(registry_);
    registry_.register_classdesc(&probe_effect_desc);
    registry_.register_classdesc(&device_desc_);
  }

  // File 0: a 320 x 200 scene with a probe and a Scene Effect showing file 2;
  // file 1: "Scene to Image" of file 0; file 2: an empty 64 x 64 scene. The outer
  // scene shows file 0 through an animated Scene Effect with "Clear Layout" off and
  // time offset 100.
  void fill(DocumentC& document) {
    // The device comes from the descriptor, so it carries the class identifier that the registry
    // can resolve on loading.
    document.get_device_list()->add_device(static_cast<DeviceObjectC*>(device_desc_.create()));
    FileListC* files = document.get_file_list();
    FileHandleC* nested = add_scene_file(files, 320, 200, 0.25f, 0.5f, 0.75f);
    FileHandleC* image = nullptr;
    add_image_file(files, nested, &image);
    // Gives the importer the file name "Scene to Image", which is looked for again after loading.
    static_cast<SceneToImageImporterC*>(image->get_importable())->host_query_1(nullptr);
    // Added last on purpose of the order: the scene in file 0 refers to file 2, a record the
    // reader has not reached yet, so the reference has to be resolved later.
    FileHandleC* inner = add_scene_file(files, 64, 64);
    SceneC* nested_scene = scene_of(nested);
    nested_scene->set_name("Nested");
    nested_scene->set_length(4096);
    add_layer(nested_scene, {new_probe("inside"), new_scene_effect(inner, {32, 32}, {1, 1})});

    SceneEffectC* outer = new_scene_effect(nested, {100, 50}, {2, -1}, 0);
    outer->set_name("picture");
    // Must come before the two values, which then become keys at 0 and 1000.
    outer->position_param()->add_flags(PARAM_FLAG_ANIMATED);
    outer->position_param()->set_val(0, Vector2C(100, 50));
    outer->position_param()->set_val(1000, Vector2C(300, 150));
    outer->scene_param()->set_time_offset(0, 100);
    add_layer(document.get_scene(), {outer});
  }

  DocumentLoadReportC load(DocumentC& document, const std::vector<std::uint8_t>& bytes) {
    // Collects the texts instead of opening a box. The callback keeps a pointer to the fixture,
    // which is fine because the documents are locals of the tests and end first.
    document.set_message_box([this](const char* text, const char*) { boxes_.push_back(text); });
    return document.load_memory(bytes.data(), static_cast<u32>(bytes.size()), &registry_);
  }

  // The order of these members matters: the registry holds pointers to the descriptors above it
  // and is destroyed before them.
  SceneClassesC scene_classes_;
  FakeDeviceDescC device_desc_;
  ClassRegistryC registry_;
  std::vector<std::string> boxes_;
};

// Builds a document, writes it, loads it into a second one and writes that again. The checks in
// between tell which part is wrong when the bytes differ.
TEST_F(SceneRecords, ADocumentWithNestedScenesReadsBackAndWritesTheSameBytes) {
  std::vector<std::uint8_t> bytes;
  {
    // Ends before loading starts, so nothing in the loaded document can depend on the objects it
    // was written from.
    DocumentC document;
    fill(document);
    bytes = write_document_to_memory(document);
  }
  ASSERT_FALSE(bytes.empty());

  DocumentC document;
  DocumentLoadReportC report = load(document, bytes);
  ASSERT_EQ(report.result, 0u) << report.failure_text;
  EXPECT_TRUE(report.errors.empty());
  FileListC* files = document.get_file_list();
  ASSERT_EQ(files->get_file_count(), 3u);

  // The cast gives null if the loader made an object of another class, which the assertions below
  // catch.
  auto* nested = dynamic_cast<SceneImporterC*>(files->get_file(0)->get_importable());
  auto* image = dynamic_cast<SceneToImageImporterC*>(files->get_file(1)->get_importable());
  auto* inner = dynamic_cast<SceneImporterC*>(files->get_file(2)->get_importable());
  ASSERT_NE(nested, nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(nested->get_info(), "320 x 200, 1 layers");
  EXPECT_STREQ(nested->get_filename(), "Nested");
  EXPECT_EQ(nested->get_duration(nullptr), 4096);
  const float* colour = nested->get_scene()->get_background_colour();
  EXPECT_EQ(colour[2], 0.75f);
  // Compares handles within the loaded document, so the stored index was turned back into the
  // right file.
  EXPECT_EQ(image->get_scene_file(), files->get_file(0));
  EXPECT_STREQ(image->get_filename(), "Scene to Image");
  // The nested scene's own Scene Effect was patched to file 2.
  EXPECT_EQ(nested->get_reference_file_count(), 1);
  EXPECT_EQ(nested->get_reference_file(0), files->get_file(2));

  LayerC* layer = document.get_scene()->get_layer(0);
  ASSERT_NE(layer, nullptr);
  auto* outer = dynamic_cast<SceneEffectC*>(layer->get_effect(0));
  ASSERT_NE(outer, nullptr);
  EXPECT_STREQ(outer->get_name(), "picture");
  Vector2C position;
  // Reads at the second key: (300, 150) shows that the animation came back and not just the first
  // value.
  outer->position_param()->get_val(1000, position);
  EXPECT_EQ(position, Vector2C(300, 150));
  Vector2C scale;
  outer->scale_param()->get_val(0, scale);
  EXPECT_EQ(scale, Vector2C(2, -1));
  // Starts at -1 so that a call that writes nothing cannot pass for the expected 0.
  i32 clear = -1;
  outer->clear_param()->get_val(0, &clear);
  EXPECT_EQ(clear, 0);
  EXPECT_EQ(outer->scene_param()->get_file(0), files->get_file(0));
  EXPECT_EQ(outer->scene_param()->get_time_offset(0), 100);
  // The effect sets up these labels itself, so the count shows that loading neither drops nor
  // doubles them.
  ASSERT_EQ(outer->clear_param()->get_label_count(), 2);
  EXPECT_STREQ(outer->clear_param()->get_label_name(0), "Off");
  EXPECT_STREQ(outer->clear_param()->get_label_name(1), "On");

  // Covers the fields not checked one by one above. It also requires the writer to produce the
  // same bytes for the same content.
  EXPECT_EQ(write_document_to_memory(document), bytes);
}

// A "Scene to Image" file record as a damaged or hostile document could hold it.
std::vector<std::uint8_t> image_record(std::int32_t index) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "", 0);
  saver.begin_chunk(DOCUMENT_CHUNK_FILE, kDocumentChunkVersion);
  saver.write_value(std::uint32_t{0});
  saver.write_value(std::int32_t{-1});
  saver.write_value(std::uint32_t{0});
  // Together with the 0 before it this is the identifier (0, 12), by which the registry finds
  // "Scene to Image".
  saver.write_value(std::uint32_t{12});
  saver.write_string("Scene to Image");
  saver.begin_chunk(0x1000, 1);
  saver.write_string("bad");
  saver.write_value(index);
  // Closes the importer's chunk first and the file record second, in reverse order of opening.
  saver.end_chunk();
  saver.end_chunk();
  // Uses EXPECT because ASSERT returns without a value and so works only in functions that return
  // void.
  EXPECT_EQ(saver.close(), 0u);
  return saver.get_bytes();
}

// Covers references that are valid as data but useless as content. Loading has to succeed with the
// errors listed, and evaluating the result must end and draw nothing.
TEST_F(SceneRecords, DamagedRecordsLoadWithoutAScene) {
  // File 0 is a "Scene to Image" that refers to itself; a Scene Effect whose stored
  // filter is blank shows it; files 1 and 2 refer past the file records.
  std::vector<std::uint8_t> bytes;
  {
    DocumentC document;
    document.get_device_list()->add_device(static_cast<DeviceObjectC*>(device_desc_.create()));
    FileHandleC* self = nullptr;
    SceneToImageImporterC* itself = add_image_file(document.get_file_list(), nullptr, &self);
    itself->set_scene_file(self);
    SceneEffectC* effect = new_scene_effect(nullptr);
    // With its normal filter the parameter would refuse the image file set on the next line.
    effect->scene_param()->set_class_filter(ClassIdentifierC());
    effect->set_default_file(0, self);
    add_layer(document.get_scene(), {effect});
    bytes = write_document_to_memory(document);
  }
  ASSERT_FALSE(bytes.empty());
  // One index too large and one negative, because a check against the number of files alone would
  // let -5 through.
  for (std::int32_t index : {99, -5}) {
    const std::vector<std::uint8_t> record = image_record(index);
    // The document is a row of top-level records, so a complete record can be added at the end
    // without changing the bytes before it.
    bytes.insert(bytes.end(), record.begin(), record.end());
  }

  DocumentC document;
  DocumentLoadReportC report = load(document, bytes);
  EXPECT_EQ(report.result, 0u);
  // One error per bad index while the result stays 0: a lost reference does not stop the load.
  EXPECT_EQ(report.errors, std::vector<std::string>(2, "Load Doc: FileHandle patching failed."));
  FileListC* files = document.get_file_list();
  ASSERT_EQ(files->get_file_count(), 3u);
  auto* itself = dynamic_cast<SceneToImageImporterC*>(files->get_file(0)->get_importable());
  ASSERT_NE(itself, nullptr);
  EXPECT_EQ(itself->get_scene_file(), files->get_file(0));
  // The file refers to itself, but it is no "Scene", so the search for a scene ends here instead
  // of going round.
  EXPECT_EQ(itself->get_referenced_scene(), nullptr);
  for (std::uint32_t i = 1; i < 3; ++i) {
    auto* lost = dynamic_cast<SceneToImageImporterC*>(files->get_file(i)->get_importable());
    ASSERT_NE(lost, nullptr);
    // The name shows that the rest of the damaged record was read; just the reference is missing.
    EXPECT_STREQ(lost->get_filename(), "bad");
    EXPECT_EQ(lost->get_scene_file(), nullptr);
  }

  // Evaluating all of it draws nothing, and the effect keeps the default rectangle.
  auto* effect = dynamic_cast<SceneEffectC*>(document.get_scene()->get_layer(0)->get_effect(0));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->scene_param()->get_file(0), files->get_file(0));
  DeviceJournal& journal = device_desc_.journal;
  // Drops what was recorded while writing and loading, so that what follows belongs to the
  // evaluation.
  journal.calls.clear();
  TimeBaseC time(120, 4, 2);
  for (std::uint32_t i = 0; i < 3; ++i) {
    ImportableBaseC* importer = files->get_file(i)->get_importable();
    importer->initialize(1, document.get_device_list(), &time);
    importer->eval_state(0, document.get_device_list(), &time);
  }
  document.get_scene()->evaluate(0, document.get_device_list(), &time);
  EXPECT_EQ(journal.calls, std::vector<std::string>());
  // The 50 x 50 default at scale 0.5 is 25 x 25 around (320, 240): 320 -/+ 12.5 and 240 -/+ 12.5.
  EXPECT_EQ(effect->get_bbox(), Box2C(Vector2C(307.5f, 227.5f), Vector2C(332.5f, 252.5f)));
}

// Cuts the document at every third length and loads what is left. To know which cuts must fail, it
// first finds where the records end.
TEST_F(SceneRecords, TruncatedRecordsFailWithoutCrashing) {
  std::vector<std::uint8_t> bytes;
  {
    DocumentC document;
    fill(document);
    bytes = write_document_to_memory(document);
  }
  ASSERT_FALSE(bytes.empty());
  // Where the top-level records end: a cut there is a shorter whole document.
  std::vector<std::size_t> ends;
  for (std::size_t at = kDocumentMagicLength; at + 12 <= bytes.size();) {
    std::uint32_t size = 0;
    // Copied byte by byte because the size may lie at an address that is not aligned for a 32-bit
    // read. It is found 8 bytes into the record header.
    std::memcpy(&size, bytes.data() + at + 8, sizeof size);
    // The size includes the 12 bytes of the header. The check also keeps the loop from standing
    // still on a size of 0.
    ASSERT_GE(size, 12u);
    at += size;
    ends.push_back(at);
  }
  // The last record must end exactly with the data; otherwise the ends collected here would be of
  // no use below.
  ASSERT_EQ(ends.back(), bytes.size());
  // Every cut inside a record stops the load with a status, whatever record it falls in.
  for (std::size_t cut = kDocumentMagicLength; cut < bytes.size(); cut += 3) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    // A new document for each length, so that a failed load leaves nothing behind for the next
    // one.
    DocumentC document;
    DocumentLoadReportC report = load(document, part);
    // The reader takes less than a chunk header after the last record as the end.
    const bool whole = std::any_of(ends.begin(), ends.end(), [&](std::size_t end) {
      // For a record that ends at 100, cuts from 100 to 111 count as whole and 112 is the first
      // that must fail.
      return cut >= end && cut < end + 12;
    }) || cut < kDocumentMagicLength + 12;
    // For whole cuts the result is left open; the load just has to return.
    if (!whole) {
      EXPECT_NE(report.result, 0u) << cut;
    }
  }
}

}  // namespace
