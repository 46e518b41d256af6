/*
 * Converts a scene file and lays the result out on disk as a text file with its stored pictures
 * next to it. The steps run in a fixed order, each ending the work on failure: convert in memory,
 * refuse a truncated scene, make the folder, write the text, write the pictures. The caller's out
 * object carries the result between steps and may be partly filled after a failure.
 */
#include "tools/korv/temporary_conversion.h"

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/output_file.h"
#include "platform/printable_text.h"
#include "tools/convert/scene_read.h"

ConvertOptionsC production_options(const std::string& path) {
  ConvertOptionsC options;
  if (scene_form_of_path(path) == SceneFormC::wzr) {
    options.form = SceneFormC::wzr;
    // The four flags are set by position; paths of other forms keep the defaults of
    // ConvertOptionsC.
    options.fill = SceneFillC{false, false, false, false};
  }
  return options;
}

std::string cut_short_reason(const ConvertedSceneC& converted) {
  for (const std::string& message : converted.messages) {
    // rfind from position 0 matches only at the start, so this depends on the exact wording of the
    // reader's message.
    if (message.rfind("the file ends inside a block", 0) == 0) {
      return message;
    }
  }
  return "";
}

bool convert_to_temporary(const std::string& path, const ConvertOptionsC& options,
                          TemporaryConversionC& out, std::string& error) {
  if (!convert_scene_file(path, options, out.converted, error)) {
    return false;
  }
  // Checked before the folder is made, so a refused scene writes nothing.
  if (const std::string reason = cut_short_reason(out.converted); !reason.empty()) {
    error = korv::printable_text(path) + ": " + reason;
    return false;
  }
  if (!out.folder.make("korv_scene_", error)) {
    return false;
  }
  // The file name stays the scene's, with .wzr after it, for what names the file.
  out.path = (std::filesystem::path(out.folder.path()) /
              (std::filesystem::path(path).filename().string() + ".wzr"))
                 .string();
  const std::string& text = out.converted.text;
  if (!korv::write_file_whole(out.path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                              error)) {
    return false;
  }
  // Textures stored in the scene file go beside the text, under the names its materials
  // give them, so that they are found as pictures beside a scene are.
  for (const ScenePictureC& picture : out.converted.pictures) {
    // Only a bare name passes: "maps/wall.png" has the file name "wall.png", which differs, so the
    // conversion fails.
    if (picture.name.empty() || std::filesystem::path(picture.name).filename() != std::filesystem::path(picture.name)) {
      error = korv::printable_text(path) + ": a texture stored in it has no usable file name: " +
              korv::printable_text(picture.name);
      return false;
    }
    const std::string picture_path = (std::filesystem::path(out.folder.path()) / picture.name).string();
    if (!korv::write_file_whole(
            picture_path,
            std::span(reinterpret_cast<const std::uint8_t*>(picture.bytes.data()), picture.bytes.size()), error)) {
      return false;
    }
  }
  return true;
}
