// Scene files of outside formats through assimp into the scene model, as korv build
// and korv convert read them; whatever reads is written as scene text and read back.
// The format follows the bytes: binary glTF by its magic, JSON glTF by its brace, and
// OBJ otherwise (the three formats artists hand in most).
#include <string>

#include "fuzz/fuzz_targets.h"
#include "fuzz/memory_file.h"
#include "tools/convert/assimp_scene.h"
#include "wzr/text/scene_file.h"
#include "wzr/text/scene_writer.h"

int fuzz_outside_scene(const std::uint8_t* data, std::size_t size) {
  const char* extension = "obj";
  if (size >= 4 && data[0] == 'g' && data[1] == 'l' && data[2] == 'T' && data[3] == 'F') {
    extension = "glb";
  } else if (size >= 1 && data[0] == '{') {
    extension = "gltf";
  }
  const std::string path = memory_file_with(data, size, extension);
  if (path.empty()) {
    return 0;
  }
  OutsideReadResultC result;
  std::string error;
  std::unique_ptr<WzrSceneC> scene = read_assimp_scene(path, {}, result, error);
  if (scene != nullptr) {
    const std::string text = write_scene_text(*scene);
    SceneFileC reader;
    (void)reader.read_text(text, nullptr);
  }
  return 0;
}
