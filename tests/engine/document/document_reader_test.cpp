// Reading documents: what every record turns into, file indexes and their patches, the
// graphics device guarantee, progress, the writer's round trip, and damaged input.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/chunk/file_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "tests/support/document_fixture.h"
#include "tests/support/chunk_bytes.h"

namespace document_test {
namespace {

// Gives the 8 bytes of an identifier as records store them, first half then second. The record
// builders below copy exactly 8 bytes from it.
ChunkBytes class_id(const ClassIdentifierC& id) {
  ChunkBytes bytes;
  bytes.u32(id.get_first()).u32(id.get_second());
  return bytes;
}

// A file record of the current version for an importer that refers to file `reference`.
ChunkBytes file_record(std::int32_t parent, const char* file_name, std::int32_t reference = -1) {
  // The order is flags, parent index, class identifier and class name, followed by the importer's
  // own chunks: 0x1000 with the file name and 0x2000 with the reference. An index of -1 is stored
  // as 0xffffffff.
  ChunkBytes record;
  record.u32(0).u32(static_cast<std::uint32_t>(parent));
  record.raw(class_id(kImporterId).bytes().data(), 8).text("Test Importer");
  record.chunk(0x1000, 1, ChunkBytes().text(file_name));
  record.chunk(0x2000, 1, ChunkBytes().u32(static_cast<std::uint32_t>(reference)));
  return record;
}

// With flags 0x11 the name follows the parent index directly; there is no class identifier, class
// name or importer chunk as in a file record.
ChunkBytes folder_record(std::int32_t parent, const char* name) {
  ChunkBytes record;
  record.u32(0x11).u32(static_cast<std::uint32_t>(parent)).text(name);
  return record;
}

// The body takes 8 bytes for the identifier, 2 for the length and 20 for the name. With its
// 12-byte header the record is 42 bytes, the size checked byte for byte further down.
ChunkBytes device_record() {
  ChunkBytes record;
  record.raw(class_id(kDeviceId).bytes().data(), 8).text("OpenGL Device Driver");
  return record;
}

// An effect record (inside a layer) with no data of its own.
ChunkBytes effect_record(const ClassIdentifierC& id, const char* class_name) {
  ChunkBytes record;
  record.raw(class_id(id).bytes().data(), 8).text(class_name);
  return record;
}

// The magic is not a chunk and has no size field, so the records are simply appended after it.
std::vector<std::uint8_t> with_magic(const ChunkBytes& body) {
  ChunkBytes document;
  document.magic().raw(body.bytes().data(), body.bytes().size());
  return document.bytes();
}

// Turns any handle into one comparable string: the file name for an importer, "folder " and the
// name for a handle without one, and "none" for null. A wrong or missing handle then fails a
// comparison instead of crashing the test.
std::string file_name_of(FileHandleC* handle) {
  if (handle == nullptr || handle->get_importable() == nullptr) {
    return handle != nullptr ? std::string("folder ") + handle->get_name() : "none";
  }
  return handle->get_importable()->get_filename();
}

// The cast is unchecked, so the index must belong to a test importer. An index without a handle
// gives null, as does a folder, which has no importable; callers that follow the pointer must pick
// the index accordingly.
DocTestImporterC* importer_at(DocumentC& document, u32 index) {
  FileHandleC* handle = document.get_file_list()->get_file(index);
  return handle != nullptr ? static_cast<DocTestImporterC*>(handle->get_importable()) : nullptr;
}

using DocumentReader = DocumentFixture;

TEST_F(DocumentReader, SampleDocumentReadsBackEveryRecord) {
  DocumentC document;
  const DocumentLoadReportC report = load(document, sample_bytes());
  ASSERT_EQ(report.result, 0u) << report.failure_text;
  EXPECT_TRUE(report.errors.empty());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(document.get_music_file_name(), "C:\\demo\\music.mp3");
  EXPECT_EQ(document.get_default_device_name(), "OpenGL Device Driver");
  EXPECT_EQ(document.get_default_device_class(), ClassIdentifierC(0, 10000));
  ASSERT_EQ(document.get_device_list()->get_device_count(), 1u);

  FileListC* files = document.get_file_list();
  ASSERT_EQ(files->get_file_count(), 3u);
  EXPECT_EQ(file_name_of(files->get_file(0)), "folder textures");
  EXPECT_EQ(files->get_file(0)->get_flags() & FILE_HANDLE_FOLDER, FILE_HANDLE_FOLDER);
  // Parents are indexes into this same list: 0 is the textures folder, and -1 means the file lies
  // in no folder.
  EXPECT_EQ(files->get_file(1)->get_parent(), 0);
  EXPECT_EQ(files->get_file(2)->get_parent(), -1);
  // The stored index has become a pointer to the very handle in the list, so identity is compared
  // here and not the name.
  EXPECT_EQ(importer_at(document, 2)->reference, files->get_file(1));

  SceneC* scene = document.get_scene();
  EXPECT_STREQ(scene->get_name(), "Kelp");
  EXPECT_EQ(scene->get_layout_width(), 800);
  EXPECT_EQ(scene->get_layout_height(), 600);
  EXPECT_EQ(scene->get_length(), 161792);
  EXPECT_EQ(scene->get_beats_per_minute(), 130);
  EXPECT_EQ(scene->get_time_setting_a(), 4);
  EXPECT_EQ(scene->get_time_setting_b(), 8);
  EXPECT_EQ(scene->get_scene_option(), 7);
  EXPECT_EQ(scene->get_background_colour()[2], 0.75f);
  ASSERT_EQ(scene->get_labels().size(), 2u);
  EXPECT_EQ(scene->get_labels()[0].name, "start");
  EXPECT_EQ(scene->get_labels()[1].name, "drop");

  ASSERT_EQ(scene->get_layer_count(), 2u);
  LayerC* back = scene->get_layer(0);
  EXPECT_STREQ(back->get_name(), "Back");
  EXPECT_EQ(back->get_flags(), 0x1cu);
  ASSERT_EQ(back->get_effect_count(), 2u);
  // Stored last to first and inserted at the front: the order survives.
  EXPECT_STREQ(back->get_effect(0)->get_name(), "first");
  EXPECT_STREQ(back->get_effect(1)->get_name(), "second");
  EXPECT_STREQ(back->get_effect(1)->get_class_name(), "Other Effect");
  EXPECT_EQ(back->get_effect(1)->get_time_segment()->get_offset(), 500);
  EXPECT_EQ(back->get_effect(0)->get_layer(), back);
  EXPECT_EQ(back->get_effect(1)->get_layer(), back);
  auto* first = static_cast<DocTestEffectC*>(back->get_effect(0));
  // An effect's image parameter is resolved to a handle of the list in the same way as an
  // importer's reference.
  EXPECT_EQ(first->image()->get_file(0), files->get_file(2));
  float amount = 0;
  // The amount starts at 0 and the lower bound is strict, so a parameter that lost its stored
  // values and gives 0 fails.
  first->amount()->get_val(500, amount);
  EXPECT_GT(amount, 0.0f);
  EXPECT_LT(amount, 10.0f);
  EXPECT_EQ(scene->get_layer(1)->get_time_segment()->get_offset(), 100);
}

TEST_F(DocumentReader, WritingWhatWasReadGivesTheSameBytes) {
  const std::vector<std::uint8_t> written = sample_bytes();
  DocumentC document;
  ASSERT_EQ(load(document, written).result, 0u);
  const std::vector<std::uint8_t> again = write_document_to_memory(document);
  // The sizes must agree before the comparison below: mismatch takes no end for its second range
  // and would read past a shorter one.
  ASSERT_EQ(again.size(), written.size());
  const auto difference = std::mismatch(again.begin(), again.end(), written.begin());
  EXPECT_EQ(difference.first, again.end()) << "first difference at byte " << (difference.first - again.begin());
}

TEST_F(DocumentReader, DeviceRecordOfAStoredDocumentByteForByte) {
  DocumentC document;
  document.get_device_list()->add_device(static_cast<DeviceObjectC*>(classes.device.create()));
  const std::vector<std::uint8_t> bytes = write_document_to_memory(document);
  // Read as little-endian values: id 0x5000, version 0x10001, size 0x2a or 42, the identifier
  // halves 0 and 0x2710 (10000), then the length 0x14 (20) and the 20 characters.
  const std::uint8_t expected[42] = {
      0x00, 0x50, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x10, 0x27, 0x00, 0x00, 0x14, 0x00, 'O',  'p',  'e',  'n',  'G',  'L',
      ' ',  'D',  'e',  'v',  'i',  'c',  'e',  ' ',  'D',  'r',  'i',  'v',  'e',  'r'};
  const auto found = std::search(bytes.begin(), bytes.end(), std::begin(expected), std::end(expected));
  ASSERT_NE(found, bytes.end());
  // The record is followed directly by the scene record: nothing of the device's own.
  const auto after = found + 42;
  ASSERT_LE(after + 4, bytes.end());
  // The low byte comes first, so 00 20 begins the id 0x2000 of the scene record.
  EXPECT_EQ(after[0], 0x00);
  EXPECT_EQ(after[1], 0x20);
}

TEST_F(DocumentReader, FileRecordVersionsAndFolderIndexes) {
  // Each case: the file records in stream order, then which record a patch to each
  // index must reach (by file name), and each handle's parent.
  struct Case {
    const char* what;
    ChunkBytes records;
    std::vector<std::string> names;
    std::vector<std::int32_t> parents;
  };
  // A record of this version starts straight with the class identifier; reading it by the current
  // layout would take the identifier's two halves for flags and parent.
  ChunkBytes oldest;
  oldest.raw(class_id(kImporterId).bytes().data(), 8).text("Test Importer");
  oldest.chunk(0x1000, 1, ChunkBytes().text("old.png"));
  // In the first case the parent 5 is kept although the list has only two entries: a parent index
  // is stored as read and not checked against the count. That is also what lets a folder follow
  // its files, as in the third case.
  const Case cases[] = {
      {"version 0x10000 has no flags and no parent",
       ChunkBytes().chunk(0x1000, 0x10000, oldest).chunk(0x1000, 0x10001, file_record(5, "b.png")),
       {"old.png", "b.png"},
       {-1, 5}},
      {"a record of a newer version is skipped and later indexes shift down",
       ChunkBytes()
           .chunk(0x1000, 0x10001, file_record(-1, "a.png"))
           .chunk(0x1000, 0x10002, file_record(-1, "skipped.png"))
           .chunk(0x1000, 0x10001, file_record(-1, "c.png")),
       {"a.png", "c.png"},
       {-1, -1}},
      {"a folder takes an index; a parent may come later in the stream",
       ChunkBytes()
           .chunk(0x1000, 0x10001, file_record(1, "a.png"))
           .chunk(0x1000, 0x10001, folder_record(-1, "maps"))
           .chunk(0x1000, 0x10001, file_record(1, "c.png")),
       {"a.png", "folder maps", "c.png"},
       {1, -1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentC document;
    ChunkBytes body = c.records;
    // Without a device record the load would end with result 3, so each body gets one and the
    // check for 0 speaks of the file records alone.
    body.chunk(0x5000, 0x10001, device_record());
    const DocumentLoadReportC report = load(document, with_magic(body));
    ASSERT_EQ(report.result, 0u) << report.failure_text;
    FileListC* files = document.get_file_list();
    ASSERT_EQ(files->get_file_count(), c.names.size());
    for (u32 i = 0; i < files->get_file_count(); ++i) {
      EXPECT_EQ(file_name_of(files->get_file(i)), c.names[i]) << "index " << i;
      EXPECT_EQ(files->get_file(i)->get_parent(), c.parents[i]) << "index " << i;
    }
  }
}

TEST_F(DocumentReader, PatchesReachTheRecordOfTheirIndex) {
  ChunkBytes body;
  // Only kept records are counted: a.png is 0, the folder 1 and c.png 2. If the newer record took
  // an index, 2 would mean the folder and the first check would see "folder maps".
  body.chunk(0x1000, 0x10001, file_record(-1, "a.png", 2))   // refers to c.png
      .chunk(0x1000, 0x10002, file_record(-1, "newer.png"))  // takes no index
      .chunk(0x1000, 0x10001, folder_record(-1, "maps"))
      .chunk(0x1000, 0x10001, file_record(-1, "c.png", 0))   // refers to a.png
      .chunk(0x5000, 0x10001, device_record());
  DocumentC document;
  ASSERT_EQ(load(document, with_magic(body)).result, 0u);
  EXPECT_EQ(file_name_of(importer_at(document, 0)->reference), "c.png");
  EXPECT_EQ(file_name_of(importer_at(document, 2)->reference), "a.png");
}

TEST_F(DocumentReader, PatchIndexAtOrPastTheRecordCountFailsAndLoadGoesOn) {
  // The two records have indexes 0 and 1, so 2 is the first one out of range; 3 lies further past
  // it, and 0x7fffffff is the largest positive value the field can hold.
  for (std::int32_t index : {2, 3, 0x7fffffff}) {
    SCOPED_TRACE(index);
    ChunkBytes body;
    body.chunk(0x1000, 0x10001, file_record(-1, "a.png", index))
        .chunk(0x1000, 0x10001, file_record(-1, "b.png", 0))
        .chunk(0x5000, 0x10001, device_record());
    DocumentC document;
    const DocumentLoadReportC report = load(document, with_magic(body));
    // A failed patch is listed as an error but does not change the result. The importer concerned
    // keeps a null reference, and the other importer's patch is still applied.
    EXPECT_EQ(report.result, 0u);
    EXPECT_EQ(report.errors, std::vector<std::string>{"Load Doc: FileHandle patching failed."});
    EXPECT_EQ(importer_at(document, 0)->reference, nullptr);
    EXPECT_EQ(file_name_of(importer_at(document, 1)->reference), "a.png");
  }
}

TEST_F(DocumentReader, PatchToARecordWhoseClassWasMissingFails) {
  // The missing class stops the load; patching never runs, so nothing dangles.
  ChunkBytes missing;
  // Flags 0 and parent -1, then an identifier that no registered class has. The class name is in
  // the record so that the message can tell the user what is missing.
  missing.u32(0).u32(0xffffffff).u32(0x1234).u32(0x5678).text("Gone Importer");
  ChunkBytes body;
  body.chunk(0x1000, 0x10001, file_record(-1, "a.png", 1)).chunk(0x1000, 0x10001, missing);
  DocumentC document;
  const DocumentLoadReportC report = load(document, with_magic(body));
  EXPECT_EQ(report.result, 5u);
  // Messages are compared letter for letter, spelling included, so any change to the reader's
  // wording has to be made here as well.
  EXPECT_EQ(report.errors,
            std::vector<std::string>{"- Load File: Importable Gone Importer (0x00001234, "
                                     "0x00005678) cannot be created. Propably missing DLL."});
  // The failure text puts a fixed heading before the errors and ends each of them with a line
  // break.
  EXPECT_EQ(report.failure_text,
            "Loading file failed.\n\nFollowing error occured:\n- Load File: Importable Gone "
            "Importer (0x00001234, 0x00005678) cannot be created. Propably missing DLL.\n");
  // The reference wanted index 1, the record that could not be created, and it stays null because
  // the load stopped first.
  EXPECT_EQ(importer_at(document, 0)->reference, nullptr);
}

TEST_F(DocumentReader, MissingDeviceClassStopsTheLoad) {
  ChunkBytes device;
  // The second half is a small number so that the message shows its padding: 2 is printed as
  // 0x00000002.
  device.u32(0xabcdef01).u32(2).text("Vector Device");
  ChunkBytes body;
  body.chunk(0x5000, 0x10001, device).chunk(0x2000, 0x10001);
  DocumentC document;
  const DocumentLoadReportC report = load(document, with_magic(body));
  // A device record with an unknown class gives 5 and stops the load, while a document with no
  // device record at all gets the default device and result 3.
  EXPECT_EQ(report.result, 5u);
  EXPECT_EQ(report.errors, std::vector<std::string>{"- Device driver: Device driver Vector Device "
                                                    "(0xabcdef01, 0x00000002) cannot be created. "
                                                    "Propably missing DLL."});
}

TEST_F(DocumentReader, MissingEffectClassDropsThatEffectAndTheOnesStoredAfterIt) {
  // Stored last to first: "last" is read first, then the missing one, then "front".
  ChunkBytes layer;
  layer.chunk(0x1000, 1, ChunkBytes().text("Layer").u32(0x1c))
      .chunk(0x2000, 1, effect_record(kEffectId, "Test Effect"))
      .chunk(0x2000, 1, effect_record({0x18da039d, 0xa74b471f}, "X-Image"))
      .chunk(0x2000, 1, effect_record(kOtherEffectId, "Other Effect"));
  ChunkBytes scene;
  scene.chunk(0x2000, 1, layer).chunk(0x2000, 1, ChunkBytes().chunk(0x1000, 1, ChunkBytes().text("Next").u32(0)));
  ChunkBytes body;
  body.chunk(0x5000, 0x10001, device_record()).chunk(0x2000, 0x10001, scene);
  DocumentC document;
  const DocumentLoadReportC report = load(document, with_magic(body));
  // Unlike a missing importer or device class, a missing effect class leaves the result at 0 and
  // the failure text empty; only the error list tells of it.
  EXPECT_EQ(report.result, 0u);
  EXPECT_TRUE(report.failure_text.empty());
  EXPECT_EQ(report.errors, std::vector<std::string>{"Load Layer: Effect X-Image (0x18da039d, "
                                                    "0xa74b471f)cannot be created. Propably "
                                                    "missing DLL."});
  ASSERT_EQ(document.get_scene()->get_layer_count(), 2u);
  LayerC* kept = document.get_scene()->get_layer(0);
  EXPECT_STREQ(kept->get_name(), "Layer");
  // Only the effect stored first is kept. "Other Effect" is lost although its class exists,
  // because it is stored after the missing one. The layer's name and the following layer are still
  // read.
  ASSERT_EQ(kept->get_effect_count(), 1u);
  EXPECT_STREQ(kept->get_effect(0)->get_class_name(), "Test Effect");
  EXPECT_STREQ(document.get_scene()->get_layer(1)->get_name(), "Next");
}

// A damaged record inside one effect costs only that record: the effect's later records,
// the effect and the ones stored after it stay, and the load says what happened.
TEST_F(DocumentReader, DamagedEffectRecordKeepsTheLayersEffectsAndIsReported) {
  // The record of a test effect called name: its gizmo record, which holds every
  // parameter twice when damaged, then its base record (name, flags, time segment).
  const auto test_effect_record = [&](const char* name, bool damaged) {
    // The pointer owns the effect, which is needed only to write its records and is released when
    // the lambda returns.
    ModulePtr<DocTestEffectC> effect(new_effect(classes.effect, name));
    effect->amount()->set_val(0, 0.25f);
    MemoryChunkSaverC saver;
    // The magic length is 0, so the saver's output holds chunks only and can be appended to the
    // effect record as it is.
    saver.open(nullptr, "", 0);
    saver.begin_chunk(0x2000, 1);
    effect->gizmo()->save(&saver);
    if (damaged) {
      // A second save inside the same chunk repeats the parameter's record. The chunk sizes stay
      // correct, so the damage lies in the contents and the reader can step over the record.
      effect->gizmo()->save(&saver);
    }
    saver.end_chunk();
    saver.begin_chunk(0x1000, 1);
    // The qualified call writes the base part only; calling save on the effect itself would use
    // the class's own version.
    effect->EffectBaseC::save(&saver);
    saver.end_chunk();
    EXPECT_EQ(saver.close(), 0u);
    ChunkBytes record = effect_record(kEffectId, "Test Effect");
    // The class identifier and class name come first, as in any effect record, and the saved
    // chunks follow them.
    record.raw(saver.get_bytes().data(), saver.get_bytes().size());
    return record;
  };
  // Stored last to first: "d" is read first, then the damaged "c".
  ChunkBytes layer;
  layer.chunk(0x1000, 1, ChunkBytes().text("Layer").u32(0x1c))
      .chunk(0x2000, 1, test_effect_record("d", false))
      .chunk(0x2000, 1, test_effect_record("c", true))
      .chunk(0x2000, 1, test_effect_record("b", false))
      .chunk(0x2000, 1, test_effect_record("a", false));
  ChunkBytes body;
  body.chunk(0x5000, 0x10001, device_record()).chunk(0x2000, 0x10001, ChunkBytes().chunk(0x2000, 1, layer));
  DocumentC document;
  const DocumentLoadReportC report = load(document, with_magic(body));
  EXPECT_EQ(report.result, 0u);
  // One damaged record gives two messages: the gizmo names the parameter that occurs twice, and
  // the layer names the effect that holds it.
  EXPECT_EQ(report.errors,
            (std::vector<std::string>{
                "Gizmo \"Attributes\" holds more than one record of parameter \"Amount\".",
                "Load Layer: Effect Test Effect (0x7e570001, 0x00000001) holds a damaged record, "
                "which was skipped."}));
  ASSERT_EQ(document.get_scene()->get_layer_count(), 1u);
  LayerC* kept = document.get_scene()->get_layer(0);
  ASSERT_EQ(kept->get_effect_count(), 4u);
  const char* names[] = {"a", "b", "c", "d"};
  for (u32 i = 0; i < 4; ++i) {
    auto* effect = static_cast<DocTestEffectC*>(kept->get_effect(i));
    // An effect's name is in its base record, written after the gizmo record. That "c" has its
    // name shows that reading went on past the damage.
    EXPECT_STREQ(effect->get_name(), names[i]) << "a record after the damaged one is read";
    float amount = 0;
    effect->amount()->get_val(0, amount);
    EXPECT_EQ(amount, 0.25f) << names[i] << ": the first record of a parameter counts";
  }
}

TEST_F(DocumentReader, ClassOfTheWrongKindIsNotUsedForARecord) {
  // An importer's identifier in an effect record, an effect's in a file record.
  ChunkBytes layer;
  // The importer class is registered, so looking up the identifier alone would find it; the record
  // must be refused because the class is of another kind.
  layer.chunk(0x2000, 1, effect_record(kImporterId, "Test Importer"));
  ChunkBytes body;
  body.chunk(0x5000, 0x10001, device_record()).chunk(0x2000, 0x10001, ChunkBytes().chunk(0x2000, 1, layer));
  DocumentC document;
  DocumentLoadReportC report = load(document, with_magic(body));
  // In an effect record the wrong kind costs that effect and one error, and the load still
  // succeeds.
  EXPECT_EQ(report.result, 0u);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(document.get_scene()->get_layer(0)->get_effect_count(), 0u);

  ChunkBytes file;
  file.u32(0).u32(0xffffffff).raw(class_id(kEffectId).bytes().data(), 8).text("Test Effect");
  DocumentC second;
  report = load(second, with_magic(ChunkBytes().chunk(0x1000, 0x10001, file)));
  // This document has no device record either, yet the result is 5 and not 3: the file record ends
  // the load, and no handle is added for it.
  EXPECT_EQ(report.result, 5u);
  EXPECT_EQ(second.get_file_list()->get_file_count(), 0u);
}

TEST_F(DocumentReader, WithoutADeviceRecordTheDefaultDeviceIsAddedAndTheResultIs3) {
  DocumentC document;
  // The only record is a scene of the current version with an empty body.
  const DocumentLoadReportC report = load(document, with_magic(ChunkBytes().chunk(0x2000, 0x10001)));
  // The result is 3 although the document ends up with a usable device list, so a caller cannot
  // take this code to mean that nothing was loaded.
  EXPECT_EQ(report.result, 3u);
  EXPECT_EQ(boxes, (std::vector<MessageBoxCall>{{"No default device driver.", "Load Error"}}));
  ASSERT_EQ(document.get_device_list()->get_device_count(), 1u);
  EXPECT_EQ(document.get_device_list()->get_device(0)->get_class_id(), ClassIdentifierC(0, 10000));
  EXPECT_TRUE(report.errors.empty());
  // The missing driver is told through the message box and not through the error list, so the
  // heading stands here with no errors after it.
  EXPECT_EQ(report.failure_text, "Loading file failed.\n\n");
}

TEST_F(DocumentReader, WithoutADeviceClassEitherTheTextSaysSo) {
  // A registry without the fixture's classes cannot supply the default device. The document is
  // loaded directly, because this registry has to be passed in place of the fixture's.
  ClassRegistryC bare;
  DocumentC document;
  watch(document);
  const std::vector<std::uint8_t> bytes = with_magic(ChunkBytes().chunk(0x2000, 0x10001));
  const DocumentLoadReportC report =
      document.load_memory(bytes.data(), static_cast<u32>(bytes.size()), &bare);
  EXPECT_EQ(report.result, 3u);
  EXPECT_EQ(boxes.size(), 1u);
  // The result and the single message box are the same as when the default device could be added;
  // the empty device list and the error text show the difference.
  EXPECT_EQ(document.get_device_list()->get_device_count(), 0u);
  EXPECT_EQ(report.errors, std::vector<std::string>{"Load Doc: Could not initialise graphics device."});
}

TEST_F(DocumentReader, UnknownTopLevelRecordsAreSkipped) {
  ChunkBytes body;
  // Skipping relies on the size in each header, so the bodies of unknown records may hold nested
  // chunks or arbitrary bytes. Known ids are skipped too when their version is newer, as with the
  // second music record and the scene at the end.
  body.chunk(0x3000, 0x10001, ChunkBytes().text("Korvalin 2.1"))
      .chunk(0x6000, 0x10001, ChunkBytes().chunk(0x6001, 1).chunk(0x6002, 1, ChunkBytes().fill(6)))
      .chunk(0x4000, 0x10002, ChunkBytes().text("newer.mp3"))  // newer version: skipped
      .chunk(0x4000, 0x10001, ChunkBytes().text("music.mp3"))
      .chunk(0x7777, 1, ChunkBytes().fill(40))
      .chunk(0x5000, 0x10001, device_record())
      .chunk(0x2000, 0x20000, ChunkBytes().fill(3));  // a scene of a future version
  DocumentC document;
  const DocumentLoadReportC report = load(document, with_magic(body));
  EXPECT_EQ(report.result, 0u);
  EXPECT_TRUE(report.errors.empty());
  EXPECT_EQ(document.get_music_file_name(), "music.mp3");
  EXPECT_EQ(document.get_scene()->get_length(), 20480);  // untouched defaults
}

TEST_F(DocumentReader, ProgressStartsAt0AndEndsAtExactly1ForAFile) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("korv_progress_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".dmo");
  {
    // The inner block closes the stream before the load, so the whole document is on disk when the
    // loader opens it.
    const std::vector<std::uint8_t> bytes = sample_bytes();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  DocumentC document;
  std::vector<float> progress;
  // The callback has to be set before the load, as the first report, 0, is made before any record
  // is read.
  document.set_progress_callback([&](float fraction) { progress.push_back(fraction); });
  watch(document);
  const DocumentLoadReportC report = document.load_file(path.c_str(), &registry);
  // The file is removed before the checks, so a failed assertion does not leave it in the
  // temporary folder.
  std::filesystem::remove(path);
  ASSERT_EQ(report.result, 0u);
  // 0, then one report per top-level record: creator, music, device, 3 files, scene.
  ASSERT_EQ(progress.size(), 8u);
  EXPECT_EQ(progress.front(), 0.0f);
  // The comparison is exact: the last report must be 1 itself and not a fraction that rounding
  // leaves just below it.
  EXPECT_EQ(progress.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // The creator record is only the first of seven, so the report after it cannot be complete yet.
  EXPECT_LT(progress[1], 1.0f);
}

TEST_F(DocumentReader, LabelsAtTheSameTimeKeepTheLastOne) {
  ChunkBytes scene;
  // The labels are stored out of time order, at 200, 100, 50 and 100. They come back sorted by
  // time, and "second" takes the place of "first" because both are at 100 and it is read later.
  scene.chunk(0x3000, 1, ChunkBytes().text("b").u32(200))
      .chunk(0x3000, 1, ChunkBytes().text("first").u32(100))
      .chunk(0x3000, 1, ChunkBytes().text("a").u32(50))
      .chunk(0x3000, 1, ChunkBytes().text("second").u32(100));
  ChunkBytes body;
  body.chunk(0x5000, 0x10001, device_record()).chunk(0x2000, 0x10001, scene);
  DocumentC document;
  ASSERT_EQ(load(document, with_magic(body)).result, 0u);
  std::vector<std::string> names;
  for (const SceneLabelC& label : document.get_scene()->get_labels()) {
    names.push_back(label.name + "@" + std::to_string(label.time));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a@50", "second@100", "b@200"}));
}

TEST_F(DocumentReader, OpeningFailuresGiveThePlayersTexts) {
  DocumentC document;
  // These are 14 bytes, as many as the magic has, so the refusal comes from their values and not
  // from a block that is too short.
  const std::vector<std::uint8_t> wrong = {'V', 'A', 'R', 'N', 'O', '|', 'K', 'O', 'R', 'V', 'A', 'L', 'I', 'X'};
  DocumentLoadReportC report = load(document, wrong);
  EXPECT_EQ(report.result, 6u);
  EXPECT_EQ(report.failure_text, "File is in wrong format.");

  report = document.load_file("/nonexistent/folder/demo.dmo", &registry);
  // A file that cannot be opened gives 3, whereas one that opens but has the wrong magic gives 6.
  EXPECT_EQ(report.result, 3u);
  EXPECT_EQ(report.failure_text, "Cannot open file for input.");

  // Gives the second case below a valid address, so that the size of 0 alone must cause the
  // refusal.
  const std::uint8_t byte = 'V';
  struct NoBytesC {
    const char* what;
    const void* data;
  };
  for (const NoBytesC& c : {NoBytesC{"no block", nullptr}, NoBytesC{"a block of no bytes", &byte}}) {
    report = document.load_memory(c.data, 0, &registry);
    EXPECT_EQ(report.result, 3u) << c.what;
    EXPECT_EQ(report.failure_text, "Cannot open file for input.") << c.what;
    // The same document goes through all these failures, and after each empty block it must still
    // have a scene that callers can use.
    EXPECT_NE(document.get_scene(), nullptr) << c.what;
  }
}

// Every prefix of a valid document, and documents with bytes changed at random: the
// reader must answer with a code, never crash, and leave a document that can be
// released and evaluated.
TEST_F(DocumentReader, DamagedDocumentsNeverCrash) {
  const std::vector<std::uint8_t> bytes = sample_bytes();
  // Runs through every shorter length, from no bytes at all to one byte less than the whole.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    DocumentC document;
    const DocumentLoadReportC report = load(document, cut);
    // Fewer than 14 bytes cannot hold the magic, so these cuts must fail. A longer cut may fall
    // exactly between two records, so its result is not checked here.
    if (length < 14) {
      EXPECT_NE(report.result, 0u) << "length " << length;
    }
    // Walking the effects uses whatever was loaded, so a half-built scene shows up here and not
    // only when the document is released.
    document.get_scene()->visit_active_effects(100, [](const ActiveEffectC&) {});
  }
  // The seed is fixed, and the standard defines this generator's output, so a failing round can be
  // repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> changed = bytes;
    // Between 1 and 4 bytes are changed in each round.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      // Positions start at 14, after the magic. A change within the magic would be refused on
      // opening and never reach the record readers.
      const std::size_t at = 14 + random() % (changed.size() - 14);
      changed[at] = static_cast<std::uint8_t>(random());
    }
    DocumentC document;
    load(document, changed);
    // The time varies from 0 to 4999, so different effects can be active from round to round.
    document.get_scene()->visit_active_effects(static_cast<i32>(random() % 5000),
                                               [](const ActiveEffectC&) {});
  }
}

TEST_F(DocumentReader, TruncatedDocumentsFailWithReadErrors) {
  const std::vector<std::uint8_t> bytes = sample_bytes();
  // Cut inside the last record (the scene): the reader must report a failure.
  for (std::size_t cut : {bytes.size() - 1, bytes.size() - 5, bytes.size() - 40}) {
    std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    DocumentC document;
    const DocumentLoadReportC report = load(document, shorter);
    EXPECT_NE(report.result, 0u) << "cut at " << cut;
    EXPECT_FALSE(report.failure_text.empty());
  }
}

}  // namespace
}  // namespace document_test
