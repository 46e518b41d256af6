// The 3D scene plug-in's two readers: the scene text (through the importer's
// load_file, as korv build and the editor import it) and the scene stored inside a
// document (the importer's load). Whatever loads is evaluated and summarised, and a
// scene read from text is stored and read back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "animation/object/module_object.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/memory_file.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/report/scene_report.h"

namespace {

// A scene tick taken from the input, so evaluation reaches past the first key.
std::int32_t tick_from(const std::uint8_t* data, std::size_t size) {
  std::uint32_t tick = 0;
  for (std::size_t i = 0; i < size && i < 4; ++i) {
    tick = tick * 131 + data[size - 1 - i];
  }
  return static_cast<std::int32_t>(tick % 200000) - 1000;
}

void load_stored(const std::vector<std::uint8_t>& bytes, std::int32_t tick) {
  MemoryChunkLoaderC loader(nullptr);
  if (loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), nullptr, 0) != CHUNK_OK) {
    return;
  }
  ModulePtr<WzrImporterC> importer(new WzrImporterC());
  if (importer->load(&loader) == CHUNK_OK) {
    (void)describe_scene(*importer, true, tick);
  }
}

// With KORV_FUZZ_STORED_OUT=FOLDER, every stored scene made from a text input is also
// written there: the seeds of fuzz_wzr_stored come from real scene files this way.
void keep_stored(const std::vector<std::uint8_t>& bytes) {
  static int kept = 0;
  const char* folder = std::getenv("KORV_FUZZ_STORED_OUT");
  if (folder == nullptr || *folder == 0) {
    return;
  }
  const std::string path = std::string(folder) + "/stored_" + std::to_string(kept++) + ".bin";
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
}

}  // namespace

int fuzz_wzr_text(const std::uint8_t* data, std::size_t size) {
  const std::string path = memory_file_with(data, size, "wzr");
  if (path.empty()) {
    return 0;
  }
  ModulePtr<WzrImporterC> importer(new WzrImporterC());
  if (!importer->load_file(path.c_str(), nullptr)) {
    return 0;
  }
  const std::int32_t tick = tick_from(data, size);
  (void)describe_scene(*importer, true, tick);
  MemoryChunkSaverC saver;
  if (saver.open(nullptr, nullptr, 0) == CHUNK_OK && importer->save(&saver) == CHUNK_OK &&
      saver.close() == CHUNK_OK) {
    keep_stored(saver.get_bytes());
    load_stored(saver.get_bytes(), tick);
  }
  return 0;
}

int fuzz_wzr_stored(const std::uint8_t* data, std::size_t size) {
  load_stored(std::vector<std::uint8_t>(data, data + size), tick_from(data, size));
  return 0;
}
