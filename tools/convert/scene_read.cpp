/*
 * Sends a file to one of two readers and settles which form the model is in. is_scene_text_file
 * goes by the extension first and by the file's first bytes otherwise. Scene text is read by
 * SceneFileC, with by_extension turned into plain or wzr beforehand; everything else goes through
 * read_outside_scene, which sets wzr on success. Both ways hand over messages before testing for
 * failure, and their errors start with the path.
 */
#include "tools/convert/scene_read.h"

#include <cctype>

#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "tools/convert/assimp_scene.h"
#include "wzr/text/scene_file.h"

SceneFormC scene_form_of_path(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "a.b/scene" has no extension and counts as
  // plain.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return SceneFormC::plain;
  }
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension == "wzr" ? SceneFormC::wzr : SceneFormC::plain;
}

namespace {

// The extension in lower case without its dot: "x/Scene.ASE" gives "ase", "a.b/scene" an empty
// string.
std::string lower_extension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension;
}

// Scene text begins with a keyword ("*3DSMAX_ASCIIEXPORT"), perhaps after a byte-order
// mark (UTF-8 or UTF-16, which SceneFileC reads too) and blank space.
bool begins_like_scene_text(const std::string& path) {
  korv::RegularFileC file;
  // A file that cannot be opened does not count as scene text here, so read_scene_model passes it
  // to the assimp reader unless its extension has already decided.
  if (!file.open(path.c_str(), kSceneFileLimit)) {
    return false;
  }
  char head[64] = {};
  const std::int64_t n = file.read_at(0, head, sizeof head);
  if (n <= 0) {
    return false;
  }
  std::string_view bytes(head, static_cast<std::size_t>(n));
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    // After the mark the "*" is byte 2 in little-endian order and byte 3 in big-endian; blank
    // space is not skipped in this case.
    return bytes.size() >= 4 && (bytes[2] == '*' || bytes[3] == '*');
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  }
  while (!bytes.empty() && (bytes.front() == ' ' || bytes.front() == '\t' ||
                            bytes.front() == '\r' || bytes.front() == '\n')) {
    bytes.remove_prefix(1);
  }
  // A "*" followed by a zero byte is how UTF-16 little-endian text begins without a mark.
  return bytes.substr(0, 3) == "*3D" || (bytes.size() >= 2 && bytes[0] == '*' && bytes[1] == '\0');
}

std::unique_ptr<WzrSceneC> read_outside_scene(const std::string& path, SceneFormC& form,
                                              const ConvertOptionsC& options,
                                              std::vector<std::string>& messages,
                                              std::vector<std::string>& warnings,
                                              std::string& error,
                                              std::vector<ScenePictureC>* pictures) {
  OutsideReadOptionsC outside;
  outside.animation = options.animation;
  OutsideReadResultC result;
  std::unique_ptr<WzrSceneC> scene = read_assimp_scene(path, outside, result, error);
  // Messages replace what the caller had, while warnings are added to it; both come before the
  // null test, so a failed read reports them too.
  messages = std::move(result.messages);
  warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
  if (scene == nullptr) {
    error = korv::printable_text(path) + ": " + error;
    return nullptr;
  }
  if (pictures != nullptr) {
    for (EmbeddedPictureC& picture : result.pictures) {
      pictures->push_back({std::move(picture.name), std::move(picture.bytes)});
    }
  }
  // Such a file comes out in the WZR form; whatever the project says, it is not a
  // plain export to bring into it.
  form = SceneFormC::wzr;
  return scene;
}

}  // namespace

bool is_scene_text_file(const std::string& path) {
  const std::string extension = lower_extension(path);
  // The content test comes last, so a .wzr or .ase file is not opened for it.
  return extension == "wzr" || extension == "ase" || begins_like_scene_text(path);
}

std::unique_ptr<WzrSceneC> read_scene_model(const std::string& path, SceneFormC& form,
                                            const ConvertOptionsC& options,
                                            std::vector<std::string>& messages,
                                            std::vector<std::string>& warnings,
                                            std::string& error,
                                            std::vector<ScenePictureC>* pictures) {
  if (!is_scene_text_file(path)) {
    return read_outside_scene(path, form, options, messages, warnings, error, pictures);
  }
  // A form asked for outright is kept whatever the name; by_extension makes an .ase file, or one
  // recognised by its content alone, plain.
  if (form == SceneFormC::by_extension) {
    form = scene_form_of_path(path);
  }
  SceneFileC reader;
  const bool read = reader.load_file(path.c_str(), nullptr);
  messages = reader.get_messages();
  if (!read) {
    error = korv::printable_text(path) + ": " +
            (messages.empty() ? std::string("cannot be read") : messages.front());
    return nullptr;
  }
  // A successful load does not promise a scene, so this is tested before take_scene hands the
  // model to the caller.
  if (!reader.holds_scene()) {
    error = korv::printable_text(path) + ": holds no scene text";
    return nullptr;
  }
  return reader.take_scene();
}
