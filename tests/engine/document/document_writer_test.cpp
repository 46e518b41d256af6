// Writing documents: every kind of record compared byte for byte with hand-written
// bytes. A document that was read writes back what it held (creator text, host state,
// file record flags); a new document gets our own values.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/chunk_bytes.h"
#include "tests/support/document_fixture.h"

namespace document_test {
namespace {

// A test effect that stores only its base record (name, flags, time segment), so its
// bytes can be written out by hand.
class BareEffectC : public DocTestEffectC {
 public:
  using DocTestEffectC::DocTestEffectC;
  BareEffectC* create() override { return new BareEffectC(get_class_id(), get_class_name()); }
  u32 save(ChunkSaverC* saver) override {
    // Each step runs whatever the one before it returned, so end_chunk still follows a base record
    // that failed. The expected effect records in the layered case spell out the resulting 0x1000
    // chunk by hand.
    WriteStatus status;
    status.keep(saver->begin_chunk(0x1000, 1));
    status.keep(EffectBaseC::save(saver));
    status.keep(saver->end_chunk());
    return status.get();
  }

 protected:
  ~BareEffectC() override = default;
};

const ClassIdentifierC kBareEffectId{0x7E570001, 9};

ChunkBytes class_head(const ClassIdentifierC& id, const char* name) {
  // The chain ends in a reference to the temporary, and std::move lets the returned object take
  // over its bytes before the temporary goes at the end of the statement.
  return std::move(ChunkBytes().u32(id.get_first()).u32(id.get_second()).text(name));
}

ChunkBytes& append(ChunkBytes& to, const ChunkBytes& bytes) {
  // Adds the bytes bare, with no chunk header or length around them. The result refers to the
  // target, so when that is a temporary it has to be used within the same statement, as the nested
  // chunk calls do.
  return to.raw(bytes.bytes().data(), bytes.bytes().size());
}

ChunkBytes device_record() { return class_head(kDeviceId, "OpenGL Device Driver"); }

ChunkBytes folder_record(std::uint32_t flags, std::int32_t parent, const char* name) {
  // The cast keeps the bits, so a parent of -1 is stored as four 0xff bytes.
  return std::move(ChunkBytes().u32(flags).u32(static_cast<std::uint32_t>(parent)).text(name));
}

// The test importer's own chunks: its file name and the index of the file it refers to.
ChunkBytes importer_chunks(const char* file_name, std::int32_t reference) {
  return std::move(ChunkBytes()
                       .chunk(0x1000, 1, ChunkBytes().text(file_name))
                       .chunk(0x2000, 1, ChunkBytes().u32(static_cast<std::uint32_t>(reference))));
}

ChunkBytes file_record(std::uint32_t flags, std::int32_t parent, const char* file_name,
                       std::int32_t reference = -1) {
  ChunkBytes record;
  record.u32(flags).u32(static_cast<std::uint32_t>(parent));
  append(record, class_head(kImporterId, "Test Importer"));
  return std::move(append(record, importer_chunks(file_name, reference)));
}

// A time segment's records: the offset, then one record per mark (key version 2, time,
// flags byte).
ChunkBytes segment(std::int32_t offset, std::vector<std::int32_t> marks) {
  ChunkBytes bytes;
  // The offset record is there even when marks is empty, which the expected bytes of the layer
  // without marks rely on. Marks are stored without the offset added: segment(-100, {0, 4096})
  // holds -100, 0 and 4096.
  bytes.chunk(0x1000, 2, ChunkBytes().u32(static_cast<std::uint32_t>(offset)));
  for (std::int32_t mark : marks) {
    ChunkBytes key;
    // Explicit counts keep the single bytes bare, and the one with value zero from being taken for
    // the end of a string. A key is 1 + 4 + 1 = 6 bytes with no padding.
    key.raw("\x02", 1).u32(static_cast<std::uint32_t>(mark)).raw("\x00", 1);
    bytes.chunk(0x2000, 2, key);
  }
  return bytes;
}

ChunkBytes scene_settings(const char* name, std::vector<std::int32_t> values) {
  ChunkBytes bytes;
  bytes.text(name);
  for (std::int32_t value : values) {
    bytes.u32(static_cast<std::uint32_t>(value));
  }
  return bytes;
}

ChunkBytes floats(std::vector<float> values) {
  ChunkBytes bytes;
  for (float value : values) {
    // The four bytes go out as they lie in memory, so the expected bytes hold on a little-endian
    // machine, where 1.0f becomes 00 00 80 3f.
    bytes.raw(&value, 4);
  }
  return bytes;
}

// A scene record with no layers and no labels.
ChunkBytes empty_scene() {
  // The new-document test sets the same values through the scene's setters: 640 by 480 is the
  // layout, 8192 the length, and 120, 4, 4, 8 the tempo and time settings. Change one here and
  // that test has to change with it.
  return std::move(ChunkBytes()
                       .chunk(0x1000, 1, scene_settings("S", {640, 480, 8192, 120, 4, 4, 8}))
                       .chunk(0x1001, 1, ChunkBytes().u32(0))
                       .chunk(0x1002, 1, floats({1, 1, 1, 1})));
}

// The editing host's record as stored documents carry it: an empty 0x6001 and a 0x6002
// of 6 bytes.
ChunkBytes host_state() {
  return std::move(ChunkBytes().chunk(0x6001, 0x10001).chunk(0x6002, 0x10001, ChunkBytes().fill(6, 0x5A)));
}

std::vector<std::uint8_t> document_of(const ChunkBytes& body) {
  ChunkBytes document;
  document.magic();
  return append(document, body).bytes();
}

// Where two byte strings first differ, for the failure message.
std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  // The bound is tested first, so neither vector is read past its end. When one is the beginning
  // of the other, the loop stops at the shorter size and that is the byte reported: sizes 10 and
  // 14 give byte 10.
  while (i < common && a[i] == b[i]) {
    ++i;
  }
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at byte " + std::to_string(i);
}

class DocumentWriter : public DocumentFixture {
 protected:
  // The body runs once bare_effect has been built. The layered case needs the class in the
  // registry before its load, since its effects are of this class.
  DocumentWriter() { registry.register_classdesc(&bare_effect); }

  DocTestDescC<BareEffectC> bare_effect{kBareEffectId, "Bare Effect", SUPERCLASS_EFFECT,
                                        CLASS_TYPE_EFFECT};
};

// The stored order is creator, host state, music, devices, files, scene.
TEST_F(DocumentWriter, ReadDocumentsWriteBackTheirRecordsByteForByte) {
  struct Case {
    const char* what;
    ChunkBytes stored;
    ChunkBytes written;  // empty: the same as stored
  };
  // The files argument already consists of whole 0x1000 chunks and is appended as it is, while
  // scene is only the inside of a record and gets its 0x2000 chunk here. An empty files argument
  // adds nothing.
  const auto standard = [](const ChunkBytes& files, const ChunkBytes& scene) {
    ChunkBytes body;
    body.chunk(0x3000, 0x10001, ChunkBytes().text("Editor 2.1"))
        .chunk(0x6000, 0x10001, host_state())
        .chunk(0x4000, 0x10001, ChunkBytes().text("C:\\demo\\music.mp3"))
        .chunk(0x5000, 0x10001, device_record());
    append(body, files);
    return std::move(body.chunk(0x2000, 0x10001, scene));
  };
  // A chunk number has its meaning only within its parent: 0x2000 is the scene at the top of the
  // document, a layer inside the scene and an effect inside the layer, so a chunk put at the wrong
  // depth means something else.
  ChunkBytes layered = empty_scene();
  {
    ChunkBytes layer;
    layer.chunk(0x1000, 1, append(ChunkBytes().text("Back").u32(0x1c), segment(-100, {0, 4096})));
    // Effects are stored last to first.
    for (const char* name : {"second", "first"}) {
      ChunkBytes effect = class_head(kBareEffectId, "Bare Effect");
      effect.chunk(0x1000, 1, append(ChunkBytes().text(name).u32(0), segment(0, {0, 1000})));
      layer.chunk(0x2000, 1, effect);
    }
    layered.chunk(0x2000, 1, layer)
        .chunk(0x2000, 1, ChunkBytes().chunk(0x1000, 1, ChunkBytes().text("").u32(0)))
        .chunk(0x3000, 1, ChunkBytes().text("start").u32(0))
        .chunk(0x3000, 1, ChunkBytes().text("drop").u32(2048));
  }
  // The empty layer above has no time segment records, but a layer always writes its
  // segment's offset record.
  ChunkBytes layered_written = empty_scene();
  {
    ChunkBytes layer;
    layer.chunk(0x1000, 1, append(ChunkBytes().text("Back").u32(0x1c), segment(-100, {0, 4096})));
    for (const char* name : {"second", "first"}) {
      ChunkBytes effect = class_head(kBareEffectId, "Bare Effect");
      effect.chunk(0x1000, 1, append(ChunkBytes().text(name).u32(0), segment(0, {0, 1000})));
      layer.chunk(0x2000, 1, effect);
    }
    layered_written.chunk(0x2000, 1, layer)
        .chunk(0x2000, 1, ChunkBytes().chunk(0x1000, 1, append(ChunkBytes().text("").u32(0), segment(0, {}))))
        .chunk(0x3000, 1, ChunkBytes().text("start").u32(0))
        .chunk(0x3000, 1, ChunkBytes().text("drop").u32(2048));
  }
  // Starts straight with the class, as version 0x10000 has no flags and no parent; the expected
  // record gains eight bytes in front for them.
  ChunkBytes oldest_file;
  append(oldest_file, class_head(kImporterId, "Test Importer"));
  append(oldest_file, importer_chunks("old.png", -1));

  // The kept flags 0x35 and 0x20 differ from the 0x11 and 0 that a new folder and file get, so a
  // writer that put in its own values would fail. Parents count the records from 0, folders
  // included: walls has parent 0, which is textures, and wall.png has parent 1, which is walls. A
  // changed order would therefore break those links as well as the bytes.
  const Case cases[] = {
      {"host state, creator and the flags of folders and files are kept",
       standard(ChunkBytes()
                    .chunk(0x1000, 0x10001, folder_record(0x11, -1, "textures"))
                    .chunk(0x1000, 0x10001, folder_record(0x35, 0, "walls"))
                    .chunk(0x1000, 0x10001, file_record(0x20, 1, "wall.png"))
                    .chunk(0x1000, 0x10001, file_record(0, -1, "room.wzr", 2)),
                empty_scene()),
       {}},
      {"a host state of another accepted version and odd contents is kept as it was",
       ChunkBytes()
           .chunk(0x3000, 0x10001, ChunkBytes().text("Editor 2.1"))
           .chunk(0x6000, 0x10000, ChunkBytes().fill(5, 0x01))
           .chunk(0x4000, 0x10001, ChunkBytes().text(""))
           .chunk(0x5000, 0x10001, device_record())
           .chunk(0x2000, 0x10001, empty_scene()),
       {}},
      {"layers, their segments, effects last to first and labels", standard({}, layered),
       standard({}, layered_written)},
      {"a document without creator and host state gets neither",
       ChunkBytes()
           .chunk(0x4000, 0x10001, ChunkBytes().text("m.mp3"))
           .chunk(0x5000, 0x10001, device_record())
           .chunk(0x2000, 0x10001, empty_scene()),
       {}},
      {"an oldest file record is written as the current version: flags 0, parent -1",
       ChunkBytes()
           .chunk(0x4000, 0x10001, ChunkBytes().text(""))
           .chunk(0x5000, 0x10001, device_record())
           .chunk(0x1000, 0x10000, oldest_file)
           .chunk(0x2000, 0x10001, empty_scene()),
       ChunkBytes()
           .chunk(0x4000, 0x10001, ChunkBytes().text(""))
           .chunk(0x5000, 0x10001, device_record())
           .chunk(0x1000, 0x10001, file_record(0, -1, "old.png"))
           .chunk(0x2000, 0x10001, empty_scene())},
      {"records in another order come back in the stored order; unknown ones are dropped",
       ChunkBytes()
           .chunk(0x2000, 0x10001, empty_scene())
           .chunk(0x7000, 0x10001, ChunkBytes().fill(3))
           .chunk(0x1000, 0x10001, file_record(0, -1, "a.png"))
           .chunk(0x5000, 0x10001, device_record())
           .chunk(0x6000, 0x10001, host_state())
           .chunk(0x4000, 0x10001, ChunkBytes().text("m.mp3"))
           .chunk(0x3000, 0x10001, ChunkBytes().text("Editor")),
       ChunkBytes()
           .chunk(0x3000, 0x10001, ChunkBytes().text("Editor"))
           .chunk(0x6000, 0x10001, host_state())
           .chunk(0x4000, 0x10001, ChunkBytes().text("m.mp3"))
           .chunk(0x5000, 0x10001, device_record())
           .chunk(0x1000, 0x10001, file_record(0, -1, "a.png"))
           .chunk(0x2000, 0x10001, empty_scene())},
      {"a creator text holding a zero byte keeps every byte",
       ChunkBytes()
           .chunk(0x3000, 0x10001, ChunkBytes().u16(3).raw("a\0b", 3))
           .chunk(0x4000, 0x10001, ChunkBytes().text(""))
           .chunk(0x5000, 0x10001, device_record())
           .chunk(0x2000, 0x10001, empty_scene()),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentC document;
    const DocumentLoadReportC report = load(document, document_of(c.stored));
    // A failed load ends the whole test and the later cases don't run; a mismatch in the bytes
    // only marks its case and the loop goes on.
    ASSERT_EQ(report.result, 0u) << report.failure_text;
    // The test for empty looks at the body before the magic is added. A case can therefore not ask
    // for a document without records.
    const std::vector<std::uint8_t> expected =
        document_of(c.written.bytes().empty() ? c.stored : c.written);
    const std::vector<std::uint8_t> written = write_document_to_memory(document);
    EXPECT_EQ(written, expected) << first_difference(written, expected);
  }
}

TEST_F(DocumentWriter, NewDocumentsGetOurCreatorAndFlagsAndNoHostState) {
  DocumentC document;
  document.set_music_file_name("m.mp3");
  document.get_device_list()->add_device(static_cast<DeviceObjectC*>(classes.device.create()));
  FileListC* files = document.get_file_list();
  files->add_folder("textures", 0);
  // Parent 0 is the textures folder, the first record, and turns up as the second u32 of the
  // file's expected record.
  files->add_file(new_importer(classes.importer, "wall.png"), 0)->set_parent(0);
  SceneC* scene = document.get_scene();
  scene->set_name("S");
  scene->set_layout_size(640, 480);
  scene->set_length(8192);
  scene->set_tempo(120, 4);
  scene->set_time_settings(4, 8);
  scene->set_background_colour(1, 1, 1, 1);

  const std::vector<std::uint8_t> expected = document_of(
      ChunkBytes()
          .chunk(0x3000, 0x10001, ChunkBytes().text("Korvalin korv"))
          .chunk(0x4000, 0x10001, ChunkBytes().text("m.mp3"))
          .chunk(0x5000, 0x10001, device_record())
          .chunk(0x1000, 0x10001, folder_record(0x11, -1, "textures"))
          .chunk(0x1000, 0x10001, file_record(0, 0, "wall.png"))
          .chunk(0x2000, 0x10001, empty_scene()));
  const std::vector<std::uint8_t> written = write_document_to_memory(document);
  EXPECT_EQ(written, expected) << first_difference(written, expected);

  // A new document after a load is new again: our values, no host state.
  DocumentC reloaded;
  // Music, files and scene are left out of these bytes, and the load still has to succeed.
  ASSERT_EQ(load(reloaded, document_of(ChunkBytes()
                                           .chunk(0x3000, 0x10001, ChunkBytes().text("Editor"))
                                           .chunk(0x6000, 0x10001, host_state())
                                           .chunk(0x5000, 0x10001, device_record())))
                .result,
            0u);
  // Both values have to be seen as read first; otherwise their absence after new_document would
  // prove nothing.
  ASSERT_TRUE(reloaded.get_host_state().has_value());
  EXPECT_EQ(reloaded.get_creator(), "Editor");
  reloaded.new_document();
  EXPECT_FALSE(reloaded.get_host_state().has_value());
  EXPECT_EQ(reloaded.get_creator(), "Korvalin korv");
  EXPECT_FALSE(reloaded.was_read());
}

// Damaged creator and host-state records never cost the document.
TEST_F(DocumentWriter, DamagedCreatorTextIsDroppedAndTheDocumentLoads) {
  DocumentC document;
  // The length field promises 200 bytes and only 5 follow, so the text runs past the end of its
  // own chunk, while the chunks after it are whole.
  const DocumentLoadReportC report =
      load(document, document_of(ChunkBytes()
                                     .chunk(0x3000, 0x10001, ChunkBytes().u16(200).raw("short", 5))
                                     .chunk(0x5000, 0x10001, device_record())
                                     .chunk(0x2000, 0x10001, empty_scene())));
  ASSERT_EQ(report.result, 0u) << report.failure_text;
  EXPECT_FALSE(document.has_creator());
  const std::vector<std::uint8_t> written = write_document_to_memory(document);
  // Neither the fragment nor our own creator text takes the place of the damaged one, so there is
  // no 0x3000 record. The music record is written with an empty text though the input had none.
  const std::vector<std::uint8_t> expected = document_of(
      ChunkBytes()
          .chunk(0x4000, 0x10001, ChunkBytes().text(""))
          .chunk(0x5000, 0x10001, device_record())
          .chunk(0x2000, 0x10001, empty_scene()));
  EXPECT_EQ(written, expected) << first_difference(written, expected);
}

}  // namespace
}  // namespace document_test
