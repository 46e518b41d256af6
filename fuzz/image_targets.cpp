// The image importers on bytes: the file path (load_file through a file in memory,
// with the extension the importer is made for) for odd-sized inputs, and the record
// stored in a document (load, the bytes wrapped as that record) for even-sized ones,
// so both entry points see every input shape without decoding each input twice.
#include <string>

#include "animation/object/module_object.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/memory_file.h"
#include "modules/image_common/image_file_importer.h"
#include "modules/jp2/jpg_format.h"
#include "modules/png2/png_decoder.h"
#include "modules/tga2/tga_bmp_decoder.h"

namespace {

void touch_image(ImageFileImporterC& importer) {
  (void)importer.get_info();
  if (const DecodedImageC* image = importer.get_image()) {
    const auto* pixels = static_cast<const std::uint8_t*>(importer.get_pixels());
    const auto rows = static_cast<std::size_t>(importer.get_height());
    const auto row_bytes = static_cast<std::size_t>(importer.get_row_bytes());
    // Reads the first and the last pixel byte: the buffer must be as large as it says.
    if (pixels != nullptr && rows > 0 && row_bytes > 0) {
      volatile std::uint8_t first = pixels[0];
      volatile std::uint8_t last = pixels[rows * row_bytes - 1];
      (void)first;
      (void)last;
    }
    (void)image;
  }
}

int fuzz_image(const ImageFormatC& format, const char* extension, const std::uint8_t* data,
               std::size_t size) {
  ModulePtr<ImageFileImporterC> importer(new ImageFileImporterC(format));
  if (size % 2 == 1) {
    const std::string path = memory_file_with(data, size, extension);
    if (path.empty()) {
      return 0;
    }
    (void)importer->load_file(path.c_str(), nullptr);
    touch_image(*importer);
    return 0;
  }
  MemoryChunkSaverC saver;
  const auto count = static_cast<u32>(size);
  saver.open(nullptr, nullptr, 0);
  saver.begin_chunk(IMAGE_RECORD_NAME, 1);
  saver.write_string((std::string("input.") + extension).c_str());
  saver.end_chunk();
  saver.begin_chunk(IMAGE_RECORD_BYTES, 1);
  saver.write(&count, sizeof count);
  saver.write(data, count);
  saver.end_chunk();
  if (saver.close() != CHUNK_OK) {
    return 0;
  }
  MemoryChunkLoaderC loader(nullptr);
  const std::vector<std::uint8_t>& record = saver.get_bytes();
  if (loader.open_memory(record.data(), static_cast<u32>(record.size()), nullptr, 0) != CHUNK_OK) {
    return 0;
  }
  (void)importer->load(&loader);
  touch_image(*importer);
  return 0;
}

}  // namespace

int fuzz_png(const std::uint8_t* data, std::size_t size) {
  return fuzz_image(kPngImageFormat, "png", data, size);
}

int fuzz_jpg(const std::uint8_t* data, std::size_t size) {
  // JPEG and JPEG 2000 share the importer, which chooses the decoder by the bytes.
  return fuzz_image(kJpgImageFormat, "jpg", data, size);
}

int fuzz_tga(const std::uint8_t* data, std::size_t size) {
  return fuzz_image(kTgaImageFormat, "tga", data, size);
}
