/*
 * Checks how key controllers are written to chunks and read back, with an in-memory saver and
 * loader. Documents are saved from a controller or built byte by byte, then loaded into a fresh
 * controller whose keys, values and saved bytes are compared. A 0x1000 header sets the channel
 * count and type and has to come before the keys, which are 0x2000 chunks for values and 0x3000
 * chunks for files. Loading only registers file references in the loader, so tests that fill them
 * in keep the loader alive. The last tests damage documents and go on using the controller that
 * results.
 */
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/files/file_handle.h"
#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"
#include "animation/keys/value_key.h"
#include "tests/animation/keys/chunk_buffer.h"

namespace {

Bytes save_bytes(RestorableC& object) {
  BufferChunkSaver saver;
  EXPECT_EQ(object.save(&saver), CHUNK_OK);
  return saver.bytes();
}

// The outcome of one load. The controller is kept even when the load failed, so that tests can
// examine what was read up to then.
struct Loaded {
  ModulePtr<ControllerC> controller;
  u32 result;
  std::vector<std::string> errors;
};

// The default type has no channels, so the header in the document has to supply both the type and
// the channel count. The loader is gone on return and its list of file references with it, so file
// keys loaded this way stay without a file.
Loaded load_controller(const Bytes& bytes, i32 type = CONTROLLER_NONE) {
  BufferChunkLoader loader(bytes);
  Loaded loaded{ModulePtr<ControllerC>(ControllerC::create_new(type)), 0, {}};
  loaded.result = loaded.controller->load(&loader);
  // The messages are copied because the loader that holds them ends with this function.
  for (u32 i = 0; i < loader.get_error_count(); ++i) {
    loaded.errors.emplace_back(loader.get_error(i));
  }
  return loaded;
}

// The four body bytes are channel count, type, and the range modes before the first and after the
// last key. The mode default of 1 is for tests that do not depend on them.
Bytes header(std::uint8_t channels, std::uint8_t type, std::uint8_t before = 1,
             std::uint8_t after = 1) {
  return ByteBuilder().chunk(0x1000, 1, {channels, type, before, after}).build();
}

// A value key record: version, channel count, values, time, flags, the five shape floats.
Bytes value_key_record(std::uint8_t version, const std::vector<float>& values, i32 time,
                       std::uint8_t flags, float ease_in = 0.25f, float ease_out = 0.5f,
                       float tension = 0.125f, float continuity = -0.5f, float bias = 0.75f) {
  ByteBuilder record;
  // The count is taken from the values given, not from the header, so a test can make the two
  // disagree. A record with one value is 31 bytes long: 2 + 4 + 4 + 1 + 20.
  record.u8(version).u8(static_cast<std::uint8_t>(values.size()));
  for (const float v : values) {
    record.f32(v);
  }
  record.i32(time).u8(flags).f32(ease_in).f32(ease_out).f32(tension).f32(continuity).f32(bias);
  return record.build();
}

TEST(ControllerChunks, SaveWritesTheDocumentedBytes) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_VECTOR2));
  // The two modes differ, so swapped bytes would show. They are expected as 2 and 3 in the header,
  // which also pins the numbers of the enumeration that stored documents depend on.
  controller->set_before_mode(RANGE_REPEAT);
  controller->set_after_mode(RANGE_LOOP);
  auto* key = dynamic_cast<ValueKeyC*>(controller->add_key(100));
  const float value[2] = {1.5f, -2.0f};
  key->set_value(value);
  key->set_flags(KEY_SMOOTH | KEY_EDITOR | 0x100);  // neither the editor bit nor bit 8 is stored
  key->set_ease_in(0.25f);
  key->set_ease_out(0.5f);
  key->set_tension(0.125f);
  key->set_continuity(-0.5f);
  key->set_bias(0.75f);

  // Built by hand, not by saving, so that a change made to both save and load is still noticed. Of
  // the flags set above only 0x04 is left.
  const Bytes expected = ByteBuilder()
                             .bytes(header(2, CONTROLLER_VECTOR2, 2, 3))
                             .chunk(0x2000, 1, value_key_record(2, {1.5f, -2.0f}, 100, 0x04))
                             .build();
  EXPECT_EQ(save_bytes(*controller), expected);
}

TEST(ControllerChunks, RoundTripKeepsEveryKeyField) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_COLOR));
  // Makes the evaluation after the last key depend on a stored mode, which the loop at the end
  // reaches.
  controller->set_after_mode(RANGE_REPEAT);
  for (int i = 0; i < 5; ++i) {
    // Gives the times -20, 17, 54, 91 and 128, so a negative time is stored as well.
    auto* key = dynamic_cast<ValueKeyC*>(controller->add_key(i * 37 - 20));
    const float value[4] = {i * 0.5f, -1.0f * i, 3.0f, 0.1f * i};
    key->set_value(value);
    key->set_tension(0.1f * i);
    key->set_bias(-0.2f * i);
    key->set_ease_in(0.3f);
    if (i == 2) {
      // One key of another kind in the middle, so the curve changes its shape on both sides of it.
      key->set_flags(KEY_LINEAR);
    }
  }
  // The original needs its tangents worked out before it can be compared by evaluation with the
  // loaded controller, which does this while loading.
  controller->update_tangents();
  const Bytes first = save_bytes(*controller);
  Loaded loaded = load_controller(first);
  ASSERT_EQ(loaded.result, CHUNK_OK);
  EXPECT_EQ(save_bytes(*loaded.controller), first);
  // Tangents are not stored; loading recomputes them, so evaluation agrees too.
  for (i32 time = -40; time < 200; time += 7) {
    float a[4] = {};
    float b[4] = {};
    controller->get_value(a, time);
    loaded.controller->get_value(b, time);
    for (int j = 0; j < 4; ++j) {
      // Exact equality is right here: both sides compute from the same stored floats in the same
      // way.
      EXPECT_EQ(a[j], b[j]) << time << " " << j;
    }
  }
}

TEST(ControllerChunks, ValueKeyRecordVersions) {
  // Versions 0 to 2 share one layout; a newer record is not read and leaves the key's
  // defaults. Saving again always writes version 2.
  for (const std::uint8_t version : {0, 1, 2, 3}) {
    const Bytes document = ByteBuilder()
                               .bytes(header(1, CONTROLLER_FLOAT))
                               .chunk(0x2000, 1, value_key_record(version, {4.5f}, 60, 0x08))
                               .build();
    Loaded loaded = load_controller(document);
    // The load succeeds for version 3 too. The key is still created, and the chunk's own size lets
    // the loader step over the contents.
    ASSERT_EQ(loaded.result, CHUNK_OK) << int{version};
    ASSERT_EQ(loaded.controller->get_key_count(), 1);
    auto* key = dynamic_cast<ValueKeyC*>(loaded.controller->get_key(0));
    ASSERT_NE(key, nullptr);
    // Starts at -1, so a 0 read from the version 3 key was really written by get_value.
    float value = -1.0f;
    key->get_value(&value);
    if (version <= 2) {
      EXPECT_EQ(key->get_time(), 60);
      EXPECT_EQ(key->get_flags(), 0x08u);
      EXPECT_EQ(value, 4.5f);
      EXPECT_EQ(key->get_ease_in(), 0.25f);
      EXPECT_EQ(key->get_ease_out(), 0.5f);
      EXPECT_EQ(key->get_tension(), 0.125f);
      EXPECT_EQ(key->get_continuity(), -0.5f);
      EXPECT_EQ(key->get_bias(), 0.75f);
      const Bytes resaved = ByteBuilder()
                                .bytes(header(1, CONTROLLER_FLOAT))
                                .chunk(0x2000, 1, value_key_record(2, {4.5f}, 60, 0x08))
                                .build();
      EXPECT_EQ(save_bytes(*loaded.controller), resaved);
    } else {
      EXPECT_EQ(key->get_time(), 0);
      EXPECT_EQ(key->get_flags(), KEY_LINEAR);
      EXPECT_EQ(value, 0.0f);
    }
  }
}

TEST(ControllerChunks, FewerStoredChannelsLeaveTheRestZero) {
  const Bytes document = ByteBuilder()
                             .bytes(header(3, CONTROLLER_VECTOR3))
                             .chunk(0x2000, 1, value_key_record(2, {1.0f, 2.0f}, 0, 0x02))
                             .build();
  Loaded loaded = load_controller(document);
  ASSERT_EQ(loaded.result, CHUNK_OK);
  // Filled with -1 so that the 0 in the third channel must come from the key. The record has two
  // values while the controller has three channels.
  float value[3] = {-1, -1, -1};
  dynamic_cast<ValueKeyC*>(loaded.controller->get_key(0))->get_value(value);
  EXPECT_EQ(value[0], 1.0f);
  EXPECT_EQ(value[1], 2.0f);
  EXPECT_EQ(value[2], 0.0f);
}

TEST(ControllerChunks, KeysAreSortedAfterLoadingAndOtherChunksSkipped) {
  const Bytes document =
      ByteBuilder()
          .bytes(header(1, CONTROLLER_FLOAT))
          .chunk(0x2000, 1, value_key_record(2, {3.0f}, 300, 0x02, 0.0f, 0.0f))
          .chunk(0x4000, 1, {1, 2, 3, 4, 5, 6, 7})                             // unknown id
          .chunk(0x2000, 2, value_key_record(2, {9.0f}, 900, 0x02))           // unknown version
          .chunk(0x1000, 7, {4, 4, 4, 4})                                      // unknown version
          .chunk(0x2000, 1, value_key_record(2, {1.0f}, 100, 0x02, 0.0f, 0.0f))
          .build();
  Loaded loaded = load_controller(document);
  ASSERT_EQ(loaded.result, CHUNK_OK);
  // Only the keys at 300 and 100 count. Reading the chunk of version 2 would have added a third at
  // 900.
  ASSERT_EQ(loaded.controller->get_key_count(), 2);
  EXPECT_EQ(loaded.controller->get_key(0)->get_time(), 100);
  EXPECT_EQ(loaded.controller->get_key(1)->get_time(), 300);
  // The header of version 7 gives 4 channels; 1 shows that it was not applied.
  EXPECT_EQ(loaded.controller->get_channel_count(), 1);
  float value = 0.0f;
  // Time 200 is halfway between 100 and 300, so the value is halfway between 1 and 3.
  loaded.controller->get_float(&value, 200);
  EXPECT_EQ(value, 2.0f);
}

Bytes file_key_record(std::uint8_t version, i32 time, std::uint8_t flags, i32 offset, float scale,
                      i32 index) {
  // A file key record has a fixed length of 18 bytes, and its last field is the file's index, with
  // -1 for no file.
  return ByteBuilder().u8(version).i32(time).u8(flags).i32(offset).f32(scale).i32(index).build();
}

TEST(ControllerChunks, FileKeyRecordRegistersItsFileForPatching) {
  const Bytes document = ByteBuilder()
                             .bytes(header(0, CONTROLLER_FILE))
                             .chunk(0x3000, 1, file_key_record(2, 100, 0x10, 10, 2.0f, 3))
                             .chunk(0x3000, 1, file_key_record(2, 200, 0x10, -5, 0.5f, -1))
                             .chunk(0x3000, 1, file_key_record(1, 300, 0x10, 1, 1.0f, 4))
                             .build();
  // The loader is made here, not through load_controller, because its list of references is needed
  // after the load.
  BufferChunkLoader loader(document);
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_NONE));
  ASSERT_EQ(controller->load(&loader), CHUNK_OK);
  ASSERT_EQ(controller->get_key_count(), 3);
  EXPECT_EQ(controller->get_type(), CONTROLLER_FILE);

  // The version-1 key keeps time 0 and sorts first.
  auto* first = dynamic_cast<FileKeyC*>(controller->get_key(0));
  auto* with_file = dynamic_cast<FileKeyC*>(controller->get_key(1));
  auto* without_file = dynamic_cast<FileKeyC*>(controller->get_key(2));
  // The three casts are checked together, as all three pointers are used from here on.
  ASSERT_TRUE(first && with_file && without_file);
  // Version 1 is not read: the key keeps its defaults.
  EXPECT_EQ(first->get_time(), 0);
  EXPECT_EQ(first->get_time_scale(), 1.0f);
  EXPECT_EQ(first->get_time_offset(), 0);

  EXPECT_EQ(with_file->get_time(), 100);
  EXPECT_EQ(with_file->get_time_offset(), 10);
  EXPECT_EQ(with_file->get_time_scale(), 2.0f);
  EXPECT_EQ(without_file->get_file(), nullptr);

  // Three records give a single reference: index -1 registers nothing, and the version 1 record
  // with index 4 is not read.
  ASSERT_EQ(loader.get_file_handle_patch_count(), 1u);
  EXPECT_EQ(loader.get_file_handle_patch_index(0), 3u);
  ModulePtr<FileHandleC> handle(FileHandleC::create_new(nullptr, 0));
  *loader.get_file_handle_patch_location(0) = handle.get();
  // The registered location is the key's own file pointer, so writing the handle there is all it
  // takes for the key to return it.
  EXPECT_EQ(with_file->get_file(), handle.get());
}

TEST(ControllerChunks, FileKeyRoundTripWritesTheFileIndex) {
  ModulePtr<FileHandleC> handle(FileHandleC::create_new(nullptr, 0));
  handle->set_file_index(7);
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FILE));
  auto* key = dynamic_cast<FileKeyC*>(controller->add_key(40));
  key->set_file(handle.get());
  key->set_time_offset(-3);
  key->set_time_scale(1.5f);
  // The new key takes over the file and the scale of 1.5 from the key at 40, but not the offset:
  // -3 there, 0 here.
  controller->add_key(80);  // continues the file in force

  const Bytes expected = ByteBuilder()
                             .bytes(header(0, CONTROLLER_FILE))
                             .chunk(0x3000, 1, file_key_record(2, 40, 0x10, -3, 1.5f, 7))
                             .chunk(0x3000, 1, file_key_record(2, 80, 0x10, 0, 1.5f, 7))
                             .build();
  const Bytes saved = save_bytes(*controller);
  EXPECT_EQ(saved, expected);
  Loaded loaded = load_controller(saved);
  ASSERT_EQ(loaded.result, CHUNK_OK);
  // The file index comes from the handle. A loaded key has none before patching, so both records
  // are written with -1, while times, offsets and scales are kept.
  EXPECT_EQ(save_bytes(*loaded.controller),
            ByteBuilder()
                .bytes(header(0, CONTROLLER_FILE))
                .chunk(0x3000, 1, file_key_record(2, 40, 0x10, -3, 1.5f, -1))
                .chunk(0x3000, 1, file_key_record(2, 80, 0x10, 0, 1.5f, -1))
                .build())
      << "before patching the loaded keys have no file";
}

// The record written follows the key's class, whatever flags a caller gave the key: a
// value key carrying the file flag, or a file key without it, still loads back.
TEST(ControllerChunks, TheKeyClassNotItsFlagsChoosesTheRecord) {
  const struct {
    i32 type;
    u32 flags;
    u32 record;
  } cases[] = {
      {CONTROLLER_FLOAT, KEY_LINEAR | KEY_FILE, 0x2000},
      {CONTROLLER_FILE, KEY_HOLD, 0x3000},
  };
  for (const auto& entry : cases) {
    ModulePtr<ControllerC> controller(ControllerC::create_new(entry.type));
    // The flags are set after the key was made, so they contradict its class: a value key marked
    // as a file, then a file key that has lost the mark.
    controller->add_key(10)->set_flags(entry.flags);
    controller->add_key(30);
    const Bytes saved = save_bytes(*controller);
    BufferChunkLoader walk(saved);
    std::vector<u32> ids;
    // Lists the top-level chunks without reading their bodies: pop_chunk moves past each one, and
    // the loop ends when open_chunk finds no more data.
    while (walk.open_chunk() == CHUNK_OK) {
      ids.push_back(walk.get_chunk_id());
      walk.pop_chunk();
    }
    EXPECT_EQ(ids, (std::vector<u32>{0x1000, entry.record, entry.record})) << entry.type;
    Loaded loaded = load_controller(saved);
    ASSERT_EQ(loaded.result, CHUNK_OK) << entry.type;
    ASSERT_EQ(loaded.controller->get_key_count(), 2) << entry.type;
    EXPECT_EQ(loaded.controller->get_key(0)->get_time(), 10);
    // The record has a single byte for the flags, so only the low eight bits can be compared.
    EXPECT_EQ(loaded.controller->get_key(0)->get_flags() & 0xff, entry.flags & 0xff) << entry.type;
  }
}

TEST(ControllerChunks, PatchesReachTheirKeysAfterTheKeysMoved) {
  // The reader patches file references after the whole document: by then the keys may
  // have been sorted and the controller may have grown.
  const Bytes document = ByteBuilder()
                             .bytes(header(0, CONTROLLER_FILE))
                             .chunk(0x3000, 1, file_key_record(2, 300, 0x10, 0, 1.0f, 0))
                             .chunk(0x3000, 1, file_key_record(2, 100, 0x10, 0, 1.0f, 1))
                             .build();
  // Has to outlive the changes to the controller below, since the references are filled in from it
  // at the end.
  BufferChunkLoader loader(document);
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_NONE));
  ASSERT_EQ(controller->load(&loader), CHUNK_OK);
  // Forty more keys make the key storage grow. A reference that pointed into storage since moved
  // would be written to freed memory.
  for (int i = 0; i < 40; ++i) {
    controller->add_key(1000 + i);
  }
  // In time order the keys are 100, 300, 1000 and so on, so this removes the one at 1000. The two
  // loaded keys stay.
  controller->delete_key(2);
  ModulePtr<FileHandleC> first(FileHandleC::create_new(nullptr, 0));
  ModulePtr<FileHandleC> second(FileHandleC::create_new(nullptr, 0));
  FileHandleC* handles[2] = {first.get(), second.get()};
  ASSERT_EQ(loader.get_file_handle_patch_count(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    *loader.get_file_handle_patch_location(i) = handles[loader.get_file_handle_patch_index(i)];
  }
  // The record at 300 was stored first with index 0 and the one at 100 second with index 1. After
  // sorting the places are exchanged, yet each key must get the file of its own record.
  EXPECT_EQ(dynamic_cast<FileKeyC*>(controller->get_key_at_time(100))->get_file(), second.get());
  EXPECT_EQ(dynamic_cast<FileKeyC*>(controller->get_key_at_time(300))->get_file(), first.get());
}

// Every value type, with keys whose shape is zero, negative zero (kept bit for bit) or
// anything else, and file keys: saved, loaded and saved again, byte for byte, with key
// objects asked for before saving or not at all.
TEST(ControllerChunks, EveryChannelCountRoundTripsByteForByte) {
  const i32 types[] = {CONTROLLER_INT,     CONTROLLER_FLOAT, CONTROLLER_VECTOR2,
                       CONTROLLER_VECTOR3, CONTROLLER_COLOR, CONTROLLER_FILE};
  for (const i32 type : types) {
    SCOPED_TRACE(type);
    ModulePtr<ControllerC> controller(ControllerC::create_new(type));
    for (int i = 0; i < 6; ++i) {
      // Gives the times -100, -10, 80, 170, 260 and 350.
      KeyC* key = controller->add_key(i * 90 - 100);
      const u32 shape = i % 3 == 0 ? KEY_LINEAR : KEY_SMOOTH;
      // File keys keep their file flag next to the shape; value keys get the shape alone.
      key->set_flags(type == CONTROLLER_FILE ? KEY_FILE | shape : shape);
      if (auto* value = dynamic_cast<ValueKeyC*>(key)) {
        const float values[4] = {1.5f * i, -2.0f * i, 0.25f, static_cast<float>(i * i)};
        value->set_value(values);
        // Negative zero equals zero in a comparison but has another bit pattern. Code that treats
        // a zero shape specially and tests it with == would lose the sign, and the saved bytes
        // would differ.
        value->set_ease_in(i == 2 ? -0.0f : 0.0f);
        // Key 4 alone has tension, so keys with and without a shape stand side by side in one
        // controller.
        value->set_tension(i == 4 ? 0.5f : 0.0f);
      } else if (auto* file = dynamic_cast<FileKeyC*>(key)) {
        file->set_time_offset(i * 7);
        // The first key gets a scale of 0, which has to survive like any other value.
        file->set_time_scale(0.5f * i);
      }
    }
    controller->update_tangents();
    const Bytes first = save_bytes(*controller);
    Loaded loaded = load_controller(first);
    ASSERT_EQ(loaded.result, CHUNK_OK);
    EXPECT_EQ(save_bytes(*loaded.controller), first);
    Loaded untouched = load_controller(first);
    // Asks for keys 0, 2 and 4 only, so that saving meets both keys that were handed out as
    // objects and keys that were not. The bytes must not depend on it.
    for (i32 i = 0; i < untouched.controller->get_key_count(); i += 2) {
      untouched.controller->get_key(i);
    }
    EXPECT_EQ(save_bytes(*untouched.controller), first);
    for (i32 time = -150; time < 500; time += 13) {
      float a[4] = {};
      float b[4] = {};
      controller->get_value(a, time);
      loaded.controller->get_value(b, time);
      // Compares bits, not values, so a changed sign of zero counts as a difference.
      EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << time;
      FileHandleC* file_a = nullptr;
      FileHandleC* file_b = nullptr;
      i32 local_a = 0;
      i32 local_b = 0;
      controller->get_file(&file_a, &local_a, time);
      loaded.controller->get_file(&file_b, &local_b, time);
      // The file pointers are not compared, since no key here has a file; the local time still
      // shows whether offsets and scales agree.
      EXPECT_EQ(local_a, local_b) << time;
    }
  }
}

// Each document goes with the type the controller is created with, which is what it has until a
// header is read.
struct DamagedCase {
  const char* what;
  Bytes document;
  i32 type;
};

TEST(ControllerChunks, DamagedRecordsAreLoadErrors) {
  // The reader stops only at the end of the data, so damage inside it must be noticed by the
  // controller's load. In the record that runs past its chunk, the 4-byte body ends two bytes into
  // the first value, and the rest of the 31 bytes would be read from the next chunks without any
  // error. The short header followed by another chunk is the same. In the cases cut at the very
  // end the read itself fails, and the size of 4 is refused when the chunk is opened.
  const DamagedCase cases[] = {
      {"more than four channels",
       ByteBuilder().bytes(header(5, CONTROLLER_FLOAT)).build(), CONTROLLER_NONE},
      {"record with more channels than the controller",
       ByteBuilder()
           .bytes(header(1, CONTROLLER_FLOAT))
           .chunk(0x2000, 1, value_key_record(2, {1, 2, 3, 4}, 0, 2))
           .build(),
       CONTROLLER_NONE},
      {"key before any header has no channels",
       ByteBuilder().chunk(0x2000, 1, value_key_record(2, {1}, 0, 2)).build(), CONTROLLER_NONE},
      {"record cut short at the end of the data",
       ByteBuilder()
           .bytes(header(2, CONTROLLER_VECTOR2))
           .chunk(0x2000, 1, {2, 2, 0, 0, 128, 63, 0})
           .build(),
       CONTROLLER_NONE},
      {"record running past its chunk into the next one",
       ByteBuilder()
           .bytes(header(1, CONTROLLER_FLOAT))
           .chunk(0x2000, 1, {2, 1, 0, 0})
           .chunk(0x2000, 1, value_key_record(2, {1}, 0, 2))
           .chunk(0x2000, 1, value_key_record(2, {1}, 0, 2))
           .build(),
       CONTROLLER_NONE},
      {"header cut short",
       ByteBuilder().chunk(0x1000, 1, {1, 2}).chunk(0x4000, 1, {0, 0, 0, 0}).build(),
       CONTROLLER_NONE},
      {"file key in a number controller",
       ByteBuilder()
           .bytes(header(1, CONTROLLER_FLOAT))
           .chunk(0x3000, 1, file_key_record(2, 0, 0x10, 0, 1.0f, -1))
           .build(),
       CONTROLLER_NONE},
      {"value key in a file controller",
       ByteBuilder()
           .bytes(header(0, CONTROLLER_FILE))
           .chunk(0x2000, 1, value_key_record(2, {}, 0, 2))
           .chunk(0x3000, 1, file_key_record(2, 0, 0x10, 0, 1.0f, -1))
           .build(),
       CONTROLLER_NONE},
      {"file key record cut short",
       ByteBuilder()
           .bytes(header(0, CONTROLLER_FILE))
           .chunk(0x3000, 1, file_key_record(2, 0, 0x10, 0, 1.0f, -1))
           .chunk(0x3000, 1, {2, 0, 0, 0, 0, 0x10, 1})
           .build(),
       CONTROLLER_NONE},
      {"four-channel record cut after its values",
       ByteBuilder()
           .bytes(header(4, CONTROLLER_COLOR))
           .chunk(0x2000, 1, {2, 4, 0, 0, 128, 63, 0, 0, 128, 63, 0, 0, 128, 63, 0, 0, 128, 63})
           .build(),
       CONTROLLER_NONE},
      {"chunk size smaller than its header",
       ByteBuilder().bytes(header(1, CONTROLLER_FLOAT)).u32v(0x2000).u32v(1).u32v(4).build(),
       CONTROLLER_NONE},
  };
  for (const DamagedCase& c : cases) {
    Loaded loaded = load_controller(c.document, c.type);
    EXPECT_NE(loaded.result, CHUNK_OK) << c.what;
    // CHUNK_END is excluded as well, because callers may take it for the normal end of the data.
    EXPECT_NE(loaded.result, CHUNK_END) << c.what;
    // Whatever was read must still be safe to use.
    float value[4] = {};
    // The array has room for four channels, the most that a controller may have whatever the
    // header said.
    loaded.controller->get_value(value, 10);
    FileHandleC* file = nullptr;
    i32 local = 0;
    loaded.controller->get_file(&file, &local, 10);
    loaded.controller->update_tangents();
  }
  // The channel-count errors name what was wrong.
  Loaded too_many = load_controller(
      ByteBuilder()
          .bytes(header(1, CONTROLLER_FLOAT))
          .chunk(0x2000, 1, value_key_record(2, {1, 2, 3, 4}, 0, 2))
          .build());
  // The loader's own failures set the same code without a message. The count of one shows that
  // load named the problem, and named it once.
  ASSERT_EQ(too_many.result, CHUNK_READ_ERROR);
  ASSERT_EQ(too_many.errors.size(), 1u);
  EXPECT_NE(too_many.errors[0].find("4 channels"), std::string::npos) << too_many.errors[0];
}

TEST(ControllerChunks, RandomDamageNeverBreaksLoadingOrEvaluation) {
  // A value controller and a file controller, as their records are read by different code. The
  // loop mode makes times outside the keys lead back into them.
  ModulePtr<ControllerC> numbers(ControllerC::create_new(CONTROLLER_VECTOR3));
  numbers->set_after_mode(RANGE_LOOP);
  ModulePtr<ControllerC> files(ControllerC::create_new(CONTROLLER_FILE));
  for (int i = 0; i < 6; ++i) {
    auto* key = dynamic_cast<ValueKeyC*>(numbers->add_key(i * 50));
    const float value[3] = {1.0f * i, 2.0f - i, 0.5f * i * i};
    key->set_value(value);
    key->set_ease_out(0.5f);
    dynamic_cast<FileKeyC*>(files->add_key(i * 40))->set_time_scale(0.5f * i);
  }
  // The fixed seed gives the same damage on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  for (ControllerC* source : {numbers.get(), files.get()}) {
    const Bytes original = save_bytes(*source);
    int loaded_fine = 0;
    for (int round = 0; round < 3000; ++round) {
      Bytes damaged = original;
      // One to four bytes are overwritten. Positions may repeat, and a new byte may equal the old
      // one, so some rounds change very little.
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      }
      if (round % 5 == 0) {
        // Every fifth document is also cut. The new length is below the old one and may be 0.
        damaged.resize(random() % damaged.size());
      }
      Loaded loaded = load_controller(damaged);
      // Failure is allowed here. The checks that follow run in both cases, because a partly loaded
      // controller has to hold up as well.
      if (loaded.result == CHUNK_OK) {
        ++loaded_fine;
      }
      ControllerC& controller = *loaded.controller;
      // A damaged header can claim up to 255 channels. The buffers below have four places, so a
      // larger count must not be accepted.
      EXPECT_LE(controller.get_channel_count(), 4);
      // Times far outside the keys, on the first key, between keys, and just before and on the
      // last value key at 250. Damaged key times may lie anywhere, so no particular value is
      // expected.
      for (const i32 time : {-1000, 0, 25, 60, 249, 250, 100000}) {
        float value[4] = {};
        controller.get_value(value, time);
        FileHandleC* file = nullptr;
        i32 local = 0;
        controller.get_file(&file, &local, time);
      }
      // Whatever was read can be handed out as key objects and saved again.
      for (i32 k = 0; k < controller.get_key_count(); ++k) {
        KeyC* key = controller.get_key(k);
        ASSERT_NE(key, nullptr);
        if (auto* value_key = dynamic_cast<ValueKeyC*>(key)) {
          float value[4] = {};
          value_key->get_value(value);
        }
      }
      BufferChunkSaver saver;
      // The result is not checked; the point is that saving gets through whatever was loaded.
      controller.save(&saver);
    }
    // At least one damaged document has to load, otherwise the rounds would have tried nothing but
    // the error path.
    EXPECT_GT(loaded_fine, 0);
  }
}

}  // namespace
