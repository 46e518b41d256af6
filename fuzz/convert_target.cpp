// The scene converter: a scene file read as a plain export, brought into the WZR form and
// written as WZR text. The text must read back; when the writer noted no loss, writing
// what it reads gives the same text again, or the target stops as on a fault.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_targets.h"
#include "fuzz/memory_file.h"
#include "tools/convert/scene_convert.h"
#include "wzr/effect/player_time.h"
#include "wzr/text/scene_file.h"
#include "wzr/text/scene_writer.h"

int fuzz_convert(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the form, so both paths see every input.
  const bool wzr_form = size > 0 && (data[0] & 1) != 0;
  const std::string path = memory_file_with(data, size, wzr_form ? "wzr" : "ase");
  if (path.empty()) {
    return 0;
  }
  ConvertOptionsC options;
  ConvertedSceneC converted;
  std::string error;
  if (!convert_scene_file(path, options, converted, error)) {
    return 0;
  }
  SceneFileC reader;
  if (!reader.read_text(converted.text, nullptr)) {
    std::abort();  // the writer wrote something that is no scene text
  }
  PlayerTimeC time;
  SceneWriteLossesC losses;
  const std::string again = write_scene_text(reader.get_scene(), time.get_time_base(), &losses);
  if (converted.warnings.empty() && again != converted.text) {
    std::abort();
  }
  return 0;
}
