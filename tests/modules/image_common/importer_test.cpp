// The image importer class shared by png2 and jp2: what it answers for a real file,
// its document record (the file's own bytes, read back and decoded again; damaged
// records reported through the document's load errors and kept), and its texture
// (made at the initialize pass, bottom row first, mipmapped, default sampling at every
// bind with mode 40).
#include "platform/opengl_functions.h"
#include <gtest/gtest.h>

#include "animation/device/device_list.h"
#include "animation/files/file_handle.h"
#include "animation/time/time_base.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/document/document.h"
#include "engine/document/document_writer.h"
#include "engine/files/file_list.h"
#include "engine/registry/class_registry.h"
#include "gldevice/opengl_device_desc.h"
#include "modules/image_common/image_file_importer.h"
#include "modules/image_common/image_importer_desc.h"
#include "modules/image_common/kept_pixels.h"
#include "modules/jp2/jpg_format.h"
#include "modules/png2/png_decoder.h"
#include "tests/support/gl_test_support.h"
#include "tests/modules/image_test_files.h"

namespace {

using namespace imagetest;

// The descs live at namespace scope, so they outlive the importers made from them and the registry
// that is later given the address of png_desc.
ImageImporterDescC png_desc(kPngImageFormat, "PNG", {"png"});
// One format serves two kinds of file: importers of this desc answer "jpeg, ..." for a .jpg and
// "jp2, ..." for a .jp2. Loading goes by content, so the .j2k file below opens although its ending
// is not listed here.
ImageImporterDescC jpg_desc(kJpgImageFormat, "JPG", {"jpg", "jp2"});

// PNG decoding that counts how often it runs.
int decodes = 0;
// The counter is shared by the whole program run, so each test that reads it sets it to 0 first
// and then compares exact totals.
bool counting_decode(std::span<const std::uint8_t> bytes, DecodedImageC& image, std::string& error) {
  // Counted before decoding, so an attempt that fails counts as well.
  ++decodes;
  return decode_png(bytes, image, error);
}
// The name "Counted PNG" is part of the stderr line expected in the largest-texture test; change
// both together.
const ImageFormatC kCountedFormat{0x12c4aa04, 0x0000c0de, "Counted PNG", counting_decode};
ImageImporterDescC counted_desc(kCountedFormat, "Counted", {"png"});

// RGBA pixels of width x height, different for each seed.
std::vector<std::uint8_t> pattern(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
  // Widening width first makes the whole product std::size_t, so it cannot wrap in 32 bits.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Every fourth byte is an opaque alpha, which is why these pictures report no transparency
    // flag. The colour bytes keep the low 8 bits: with seed 1 the first pixel is 1, 8, 15, 255,
    // and byte 37 is 37 * 7 + 1 = 260, stored as 4.
    pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : i * 7 + seed);
  }
  return pixels;
}

// Encodes the pattern as a PNG in memory, so the tests built on it need no corpus. Each call runs
// the decoder once, which the totals in decodes rely on. A failed load is reported, but the
// importer is still returned.
ModulePtr<ImageFileImporterC> counted_picture(const std::string& name, std::uint32_t width,
                                              std::uint32_t height, std::uint8_t seed) {
  // The cast is unchecked and holds because this desc creates ImageFileImporterC objects.
  // ModulePtr then releases the importer at the end of its scope.
  ModulePtr<ImageFileImporterC> importer(static_cast<ImageFileImporterC*>(counted_desc.create()));
  const std::vector<std::uint8_t> pixels = pattern(width, height, seed);
  EXPECT_TRUE(importer->load_bytes(name, imagetest::rgba_png(width, height, pixels.data())));
  return importer;
}

// Asking for the pixels can itself run the decoder when they have been let go, so a call to this
// may raise decodes.
bool shows(ImageFileImporterC& importer, const std::vector<std::uint8_t>& pixels) {
  const auto* got = static_cast<const std::uint8_t*>(importer.get_pixels());
  // The pointer carries no length: the picture must have at least pixels.size() bytes, so pass the
  // pattern made for the same width and height.
  return got != nullptr && std::equal(pixels.begin(), pixels.end(), got);
}

// The result is compared byte for byte with other records, so saving has to give the same bytes
// for the same content. The status checks do not end the test; the bytes are returned either way.
std::vector<std::uint8_t> save_record(ImageFileImporterC& importer) {
  MemoryChunkSaverC saver;
  EXPECT_EQ(saver.open(nullptr, "", 0), CHUNK_OK);
  EXPECT_EQ(importer.save(&saver), CHUNK_OK);
  EXPECT_EQ(saver.close(), CHUNK_OK);
  return saver.get_bytes();
}

// Status and errors are kept apart because a record can load with CHUNK_OK and still report a
// picture that did not decode.
struct LoadedC {
  u32 status;
  std::vector<std::string> errors;
};

LoadedC load_record(ImageFileImporterC& importer, const std::vector<std::uint8_t>& record) {
  MemoryChunkLoaderC loader(nullptr);
  EXPECT_EQ(loader.open_memory(record.data(), static_cast<u32>(record.size()), "", 0), CHUNK_OK);
  // The load runs while loaded is being built, so the error list read below is complete.
  LoadedC loaded{importer.load(&loader), {}};
  for (u32 i = 0; i < loader.get_error_count(); ++i) {
    // Copied into strings because the loader that holds the messages ends with this function.
    loaded.errors.emplace_back(loader.get_error(i));
  }
  return loaded;
}

// A record by hand: the name chunk and a bytes chunk whose count is given separately.
std::vector<std::uint8_t> handmade_record(const std::string& name, std::uint32_t count,
                                          const std::vector<std::uint8_t>& bytes) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "", 0);
  // The chunk order and arguments must match what the importer's save writes: DamagedRecords
  // expects a saved importer to reproduce a record built here exactly.
  saver.begin_chunk(IMAGE_RECORD_NAME, 1);
  saver.write_string(name.c_str());
  saver.end_chunk();
  saver.begin_chunk(IMAGE_RECORD_BYTES, 1);
  // Four raw bytes in the machine's own byte order, not checked against bytes.size(). That lets a
  // record claim 0x7FFFFFF0 bytes while its chunk holds only one small PNG.
  saver.write(&count, 4);
  saver.write(bytes.data(), static_cast<u32>(bytes.size()));
  saver.end_chunk();
  saver.close();
  return saver.get_bytes();
}

TEST(ImageImporter, ARealFileAnswersItsSizePixelsAndInfo) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    ImageImporterDescC& desc;
    fs::path file;
    float width, height;
    std::int32_t channels;
    std::uint32_t flags;
    const char* info;
  };
  // The bit depth in the info text is the file's own, while the pixels handed out use one byte a
  // channel. The 4-bit palette picture s39i3p04.png therefore gives 3 channels and rows of 39 * 3
  // = 117 bytes.
  const Case cases[] = {
      {png_desc, kCorpus / "png" / "basn6a08.png", 32, 32, 4, IMAGE_HAS_TRANSPARENCY,
       "png, 32 x 32, 4 channels, 8 bits"},
      {png_desc, kCorpus / "png" / "s39i3p04.png", 39, 39, 3, 0, "png, 39 x 39, 3 channels, 4 bits"},
      {jpg_desc, kCorpus / "jpeg" / "ljt_testorig.jpg", 227, 149, 3, 0,
       "jpeg, 227 x 149, 3 channels, 8 bits"},
      {jpg_desc, kCorpus / "jp2" / "pil_test-card-lossless.jp2", 640, 480, 3, 0,
       "jp2, 640 x 480, 3 channels, 8 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    ModulePtr<ImageFileImporterC> importer(static_cast<ImageFileImporterC*>(c.desc.create()));
    ASSERT_TRUE(importer->load_file(c.file.c_str(), nullptr)) << importer->get_error();
    EXPECT_STREQ(importer->get_filename(), c.file.c_str());
    EXPECT_EQ(importer->get_width(), c.width);
    EXPECT_EQ(importer->get_height(), c.height);
    EXPECT_EQ(importer->get_channel_count(), c.channels);
    // Rows are packed without padding: the 227-pixel JPEG has rows of 227 * 3 = 681 bytes, not
    // 684.
    EXPECT_EQ(importer->get_row_bytes(), static_cast<std::int32_t>(c.width) * c.channels);
    EXPECT_NE(importer->get_pixels(), nullptr);
    EXPECT_EQ(importer->get_frame_count(), 1);
    EXPECT_EQ(importer->get_image_flags(), c.flags);
    EXPECT_STREQ(importer->get_info(), c.info);
    EXPECT_EQ(importer->get_super_class_id(), SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER));
    EXPECT_EQ(importer->get_class_id(), c.desc.get_class_id());
    // The same effect is expected from the PNG and the JPG importers.
    EXPECT_EQ(importer->get_default_effect(), ClassIdentifierC(0x18da039d, 0xa74b471f));
  }
}

TEST(ImageImporter, AFileThatDoesNotDecodeLeavesNoPictureAndSaysWhy) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    ImageImporterDescC& desc;
    fs::path file;
    const char* info;
  };
  // The first two cases fail in the decoder, the last two before there are any bytes to decode.
  // Both kinds must reach get_info in the same form, "error: " and the reason.
  const Case cases[] = {
      {png_desc, kCorpus / "jpeg" / "ljt_testorig.jpg", "error: not a PNG file"},
      {jpg_desc, kCorpus / "jpeg" / "pil_truncated_jpeg.jpg", "error: the JPEG data ends early"},
      {jpg_desc, kCorpus / "jpeg", "error: not a regular file: a folder"},
      {png_desc, kCorpus / "no such file.png", "error: no such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    ModulePtr<ImageFileImporterC> importer(static_cast<ImageFileImporterC*>(c.desc.create()));
    EXPECT_FALSE(importer->load_file(c.file.c_str(), nullptr));
    EXPECT_STREQ(importer->get_info(), c.info);
    // After a failed load the getters answer zero and null, so a caller can tell that there is no
    // picture without reading the info text.
    EXPECT_EQ(importer->get_width(), 0.0f);
    EXPECT_EQ(importer->get_pixels(), nullptr);
    EXPECT_EQ(importer->get_frame_count(), 0);
  }
}

TEST(ImageImporter, TheRecordHoldsTheFileItselfAndDecodesAgain) {
  SKIP_WITHOUT_CORPUS();
  const fs::path file = kCorpus / "jp2" / "pil_rgb_trns_ycbc.j2k";
  ModulePtr<ImageFileImporterC> original(static_cast<ImageFileImporterC*>(jpg_desc.create()));
  ASSERT_TRUE(original->load_file(file.c_str(), nullptr));
  const std::vector<std::uint8_t> record = save_record(*original);

  // The file's bytes appear whole in the record.
  const std::vector<std::uint8_t> bytes = read_bytes(file);
  EXPECT_NE(std::search(record.begin(), record.end(), bytes.begin(), bytes.end()), record.end());

  ModulePtr<ImageFileImporterC> loaded(static_cast<ImageFileImporterC*>(jpg_desc.create()));
  const LoadedC result = load_record(*loaded, record);
  EXPECT_EQ(result.status, CHUNK_OK);
  EXPECT_TRUE(result.errors.empty());
  // The loader gets only the record's bytes and an empty name, so this path can only have come
  // from the record.
  EXPECT_STREQ(loaded->get_filename(), file.c_str());
  EXPECT_STREQ(loaded->get_info(), original->get_info());
  // Must end the test on null, since the next line dereferences the image.
  ASSERT_NE(loaded->get_image(), nullptr);
  EXPECT_EQ(loaded->get_image()->pixels, original->get_image()->pixels);
  // Saved again, the record is the same.
  EXPECT_EQ(save_record(*loaded), record);
}

TEST(ImageImporter, DamagedRecords) {
  SKIP_WITHOUT_CORPUS();
  const std::vector<std::uint8_t> png = read_bytes(kCorpus / "png" / "basn2c08.png");
  std::vector<std::uint8_t> broken = png;
  // The PNG signature takes 8 bytes and the IHDR chunk 25, so 27 bytes of what follows remain.
  broken.resize(60);  // the header and half a chunk
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    u32 status;
    const char* error;  // null: none expected
    bool decoded;
  };
  // Only a wrong count changes the status. Bytes that are read whole but do not decode still load
  // with CHUNK_OK, so one bad picture does not stop a document from loading.
  const Case cases[] = {
      {"intact", handmade_record("a.png", static_cast<std::uint32_t>(png.size()), png), CHUNK_OK,
       nullptr, true},
      {"bytes that no longer decode are reported and kept",
       handmade_record("holz.png", static_cast<std::uint32_t>(broken.size()), broken), CHUNK_OK,
       "- Load File: PNG Image holz.png: PNG: ", false},
      {"a count beyond the chunk is a read error",
       handmade_record("a.png", 0x7FFFFFF0u, png), CHUNK_READ_ERROR, nullptr, false},
      {"a count beyond the file-size limit is a read error",
       handmade_record("a.png", 0xFFFFFFFFu, png), CHUNK_READ_ERROR, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModulePtr<ImageFileImporterC> importer(static_cast<ImageFileImporterC*>(png_desc.create()));
    const LoadedC loaded = load_record(*importer, c.record);
    EXPECT_EQ(loaded.status, c.status);
    if (c.error != nullptr) {
      ASSERT_EQ(loaded.errors.size(), 1u);
      // rfind from position 0 can match only at the start, so this is a prefix test; the decoder's
      // own reason after "PNG: " is left open.
      EXPECT_EQ(loaded.errors[0].rfind(c.error, 0), 0u) << loaded.errors[0];
      // Nothing lost: saving writes the same bytes back.
      EXPECT_EQ(save_record(*importer), c.record);
    } else if (c.status == CHUNK_OK) {
      EXPECT_TRUE(loaded.errors.empty());
    }
    EXPECT_EQ(importer->get_image() != nullptr, c.decoded);
  }
}

TEST(ImageImporter, ADocumentWithADamagedImageLoadsAndReportsIt) {
  SKIP_WITHOUT_CORPUS();
  std::vector<std::uint8_t> document_bytes;
  {
    // This document ends with the block, so only the written bytes pass on to the second one.
    DocumentC document;
    document.get_device_list()->add_device(
        static_cast<DeviceObjectC*>(opengl_device_class_desc()->create()));
    auto* good = static_cast<ImageFileImporterC*>(png_desc.create());
    ASSERT_TRUE(good->load_file((kCorpus / "png" / "basn2c08.png").c_str(), nullptr));
    document.get_file_list()->add_file(good, 0);
    auto* bad = static_cast<ImageFileImporterC*>(png_desc.create());
    std::vector<std::uint8_t> broken = read_bytes(kCorpus / "png" / "xcsn0g01.png");
    // The result is not checked because this load is meant to fail: the file's IDAT checksum is
    // wrong. The importer keeps the bytes all the same, and they go into the document.
    bad->load_bytes("xcsn0g01.png", broken);
    document.get_file_list()->add_file(bad, 0);
    document_bytes = write_document_to_memory(document);
  }
  ASSERT_FALSE(document_bytes.empty());
  ClassRegistryC registry;
  // The registry is filled before the load, which is handed it to find the classes named in the
  // document.
  registry.register_classdesc(opengl_device_class_desc());
  registry.register_classdesc(&png_desc);
  DocumentC document;
  const DocumentLoadReportC report = document.load_memory(
      document_bytes.data(), static_cast<u32>(document_bytes.size()), &registry);
  EXPECT_EQ(report.result, CHUNK_OK);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0], "- Load File: PNG Image xcsn0g01.png: PNG: IDAT: CRC error");
  // The damaged picture keeps its place in the list, so the files stay in the order they were
  // added and index 0 is the good one.
  ASSERT_EQ(document.get_file_list()->get_file_count(), 2u);
  auto* good = static_cast<ImageImportableC*>(document.get_file_list()->get_file(0)->get_importable());
  EXPECT_EQ(good->get_width(), 32.0f);
}

class ImageTexture : public gltest::DeviceTest {};

TEST_F(ImageTexture, MadeAtInitializeUprightMipmappedWithDefaultSampling) {
  SKIP_WITHOUT_CORPUS();
  ASSERT_NE(open_window(64, 64), nullptr);
  DeviceListC devices;
  // The device passes from the fixture to the list, leaving device_ empty. The list is declared
  // before the importer and so is destroyed after it.
  devices.add_device(device_.release());
  ModulePtr<ImageFileImporterC> importer(static_cast<ImageFileImporterC*>(jpg_desc.create()));
  ASSERT_TRUE(importer->load_file((kCorpus / "jpeg" / "ljt_testorig.jpg").c_str(), nullptr));
  // Loading touches no OpenGL; the texture is first made by initialize, with the window's context
  // current.
  EXPECT_FALSE(importer->get_texture().made());
  TimeBaseC time(120, 4, 2);
  importer->initialize(1, &devices, &time);
  ASSERT_TRUE(importer->get_texture().made());

  DeviceObjectC* device = devices.get_device(0);
  importer->bind_image(device, 40);
  GLint bound = 0, width = 0, height = 0, level1 = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<std::uint32_t>(bound), importer->get_texture().name());
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
  EXPECT_EQ(width, 227);
  EXPECT_EQ(height, 149);
  // Half of 227 rounded down. A width other than 0 here shows that level 1 exists.
  EXPECT_EQ(level1, 113);

  // Row 0 of the texture (t = 0) is the picture's bottom row.
  std::vector<std::uint8_t> texels(227 * 149 * 3);
  // With the default alignment of 4, each 681-byte row would be written as 684 bytes, and
  // glGetTexImage would run past the end of texels.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  const DecodedImageC& image = *importer->get_image();
  EXPECT_TRUE(std::equal(texels.begin(), texels.begin() + 227 * 3,
                         image.pixels.end() - 227 * 3));
  EXPECT_TRUE(std::equal(texels.end() - 227 * 3, texels.end(), image.pixels.begin()));

  // Someone changes the sampling; the next bind with 40 sets the defaults again, any
  // other mode leaves it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  // Both values differ from the defaults that are expected later, so the checks after the bind
  // with 40 cannot pass by chance. The calls act on the importer's texture because it is still
  // bound.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  importer->bind_image(device, 7);
  GLint wrap = 0, min_filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  importer->bind_image(device, 40);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
  EXPECT_EQ(wrap, GL_REPEAT);
  EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR);
  // OpenGL keeps an error until it is read, so this one check covers the calls above it.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Without a picture the importer binds no texture.
  ModulePtr<ImageFileImporterC> empty(static_cast<ImageFileImporterC*>(png_desc.create()));
  // The other importer's texture is still bound at this point, so reading 0 afterwards shows that
  // the bind cleared it.
  empty->bind_image(device, 40);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  importer.reset();  // deleted while its context is current
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Pictures decoded at load wait among the kept pixels, within a budget over all
// pictures: the oldest are let go and decoded again when asked for.
TEST(KeptPixels, TheOldestPicturesAreLetGoOverTheBudget) {
  // The kept pixels are shared by the whole process, so the byte counts below hold only if no
  // earlier test left a picture alive.
  ASSERT_EQ(KeptPixelsC::shared().kept_bytes(), 0u);
  const std::size_t saved_budget = KeptPixelsC::shared().budget();
  constexpr std::size_t kPicture = 32 * 32 * 4;
  // Room for 8192 bytes, two pictures of 4096. Loading the third would make 12288, so the first
  // one is let go.
  KeptPixelsC::shared().set_budget(2 * kPicture);
  decodes = 0;
  {
    ModulePtr<ImageFileImporterC> a = counted_picture("a.png", 32, 32, 1);
    ModulePtr<ImageFileImporterC> b = counted_picture("b.png", 32, 32, 2);
    ModulePtr<ImageFileImporterC> c = counted_picture("c.png", 32, 32, 3);
    EXPECT_EQ(decodes, 3);
    EXPECT_EQ(KeptPixelsC::shared().kept_bytes(), 2 * kPicture);
    // c and b are kept; a is decoded again, and then b is the oldest.
    EXPECT_TRUE(shows(*c, pattern(32, 32, 3)));
    EXPECT_EQ(decodes, 3);
    EXPECT_TRUE(shows(*a, pattern(32, 32, 1)));
    // Only a's pixels had to be decoded again. Keeping them pushes b out, so showing b next brings
    // the count to 5.
    EXPECT_EQ(decodes, 4);
    EXPECT_TRUE(shows(*b, pattern(32, 32, 2)));
    EXPECT_EQ(decodes, 5);
    // What the pixels do not change: size, channels and transparency come from the load.
    EXPECT_EQ(a->get_width(), 32.0f);
    EXPECT_EQ(a->get_row_bytes(), 128);
    EXPECT_EQ(a->get_image_flags(), 0u);

    // A picture larger than the whole budget is kept alone until the next one.
    KeptPixelsC::shared().set_budget(100);
    // Lowering the budget takes effect at once: of the two kept pictures one goes, and the last
    // stays although its 4096 bytes exceed 100.
    EXPECT_EQ(KeptPixelsC::shared().kept_bytes(), kPicture);
    ModulePtr<ImageFileImporterC> d = counted_picture("d.png", 16, 16, 4);
    // The new picture's 1024 bytes are also over the budget, yet it replaces the old one and is
    // kept.
    EXPECT_EQ(KeptPixelsC::shared().kept_bytes(), 16u * 16 * 4);
  }
  // Released pictures take their pixels with them.
  EXPECT_EQ(KeptPixelsC::shared().kept_bytes(), 0u);
  // Nothing after the change of budget ends the test early, so a failed check above still reaches
  // this line.
  KeptPixelsC::shared().set_budget(saved_budget);
}

TEST_F(ImageTexture, PixelsAreLetGoOnceTheTextureIsMadeAndDecodedAgainForANewContext) {
  ASSERT_NE(open_window(64, 64), nullptr);
  DeviceListC devices;
  devices.add_device(device_.release());
  TimeBaseC time(120, 4, 2);
  decodes = 0;
  ModulePtr<ImageFileImporterC> importer = counted_picture("pattern.png", 64, 32, 9);
  EXPECT_EQ(decodes, 1);
  // Loading decodes at once and keeps the result, 8192 bytes, so the initialize pass below has no
  // decoding to do.
  EXPECT_EQ(KeptPixelsC::shared().kept_bytes(), 64u * 32 * 4);

  // The texture is made from the pixels of the load, which then go.
  importer->initialize(1, &devices, &time);
  ASSERT_TRUE(importer->get_texture().made());
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(KeptPixelsC::shared().kept_bytes(), 0u);
  // The next pass in the same context keeps the texture and decodes nothing.
  importer->initialize(1, &devices, &time);
  importer->bind_image(devices.get_device(0), 40);
  EXPECT_EQ(decodes, 1);
  std::vector<std::uint8_t> texels(64 * 32 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reads whichever texture is bound, so it depends on the bind_image call above.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  const std::vector<std::uint8_t> pixels = pattern(64, 32, 9);
  // Bottom row first in the texture.
  EXPECT_TRUE(std::equal(texels.begin(), texels.begin() + 64 * 4, pixels.end() - 64 * 4));

  // A context made anew (a device recreated, not sharing the old one's textures): the
  // texture is made again, from the file's bytes decoded again.
  group_ = std::make_shared<OpenGLDeviceGroupC>();
  ASSERT_NE(open_window(64, 64), nullptr);
  DeviceListC new_devices;
  new_devices.add_device(device_.release());
  importer->initialize(1, &new_devices, &time);
  // Asked instead of made() because the importer already had a texture from the old context.
  EXPECT_TRUE(importer->get_texture().made_in_current_context());
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(KeptPixelsC::shared().kept_bytes(), 0u);
  // Reading the pixels decodes them once more.
  EXPECT_TRUE(shows(*importer, pixels));
  EXPECT_EQ(decodes, 3);
  importer.reset();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ImageTexture, APictureLargerThanTheLargestTextureIsRefusedWithOneLine) {
  ASSERT_NE(open_window(64, 64), nullptr);
  DeviceListC devices;
  devices.add_device(device_.release());
  TimeBaseC time(120, 4, 2);
  // The limit is static and would carry over into later tests; the destructor sets it back to 0
  // even when an ASSERT leaves the test early.
  struct LimitGuardC {
    explicit LimitGuardC(std::uint32_t side) { ImageTextureC::set_side_limit(side); }
    ~LimitGuardC() { ImageTextureC::set_side_limit(0); }
  } limit(16);
  decodes = 0;
  // The name contains an escape character, which the message must print as the text \x1b so that a
  // file name cannot control the terminal. At 32 x 8 only the width is over 16; one side is enough
  // to refuse a picture.
  ModulePtr<ImageFileImporterC> wide = counted_picture("wide\x1b[2J.png", 32, 8, 1);
  // Exactly at the limit on both sides, which is still allowed.
  ModulePtr<ImageFileImporterC> small = counted_picture("small.png", 16, 16, 2);
  // Capturing starts after the loads and the text is compared whole, so the initialize passes and
  // three binds together must print exactly one line.
  testing::internal::CaptureStderr();
  wide->initialize(1, &devices, &time);
  small->initialize(1, &devices, &time);
  for (int frame = 0; frame < 3; ++frame) {
    wide->bind_image(devices.get_device(0), 40);
  }
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed,
            "Counted PNG wide\\x1b[2J.png: 32 x 8 is larger than this device's largest texture "
            "(16 x 16): not drawn\n");
  EXPECT_FALSE(wide->get_texture().made());
  EXPECT_TRUE(small->get_texture().made());
  // Starts at -1 so that the expected 0 has to come from OpenGL.
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  // Refused once: not decoded again at every bind; its size is still known.
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(wide->get_width(), 32.0f);
}

}  // namespace
