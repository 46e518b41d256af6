/*
 * Works out what a project's file entry asks of the scene converter and helps to place its result.
 * read_scene_conversion decides from the "form" member, or else from the file's extension, whether
 * to convert, and collects the options and texture mappings. mapping_for finds the entry for a
 * texture name in those mappings, and rewrite_texture_names puts the paths its resolver returns
 * into the scene text. converted_path names the file that text belongs in. Nothing is shared
 * between the functions beyond what they are passed.
 */
#include "tools/korv/scene_conversion.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "tools/convert/assimp_scene.h"
#include "tools/convert/scene_read.h"
#include "tools/korv/texture_lookup.h"

namespace fs = std::filesystem;

namespace project_build {

namespace {

std::string lower(std::string text) {
  // The characters go through unsigned char because tolower is undefined for negative values,
  // which plain char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Gives "ase" for "Ship.ASE". A name without an extension stays empty, as substr(1) on an empty
// string would throw.
std::string extension_of(const fs::path& file) {
  const std::string extension = file.extension().string();
  return lower(extension.empty() ? extension : extension.substr(1));
}

bool flag_at(const Json& value, const std::string& path) {
  expect(value.is_boolean(), value, path, "true or false");
  return value.get<bool>();
}

// A member that is left out keeps the default of SceneFillC. A new flag has to be added both to
// the allowed keys and to the table below.
SceneFillC read_fill(const Json& value, const std::string& path) {
  object_at(value, path);
  check_keys(value, path, {"camera", "light", "colours", "materials"});
  SceneFillC fill;
  const std::pair<const char*, bool*> flags[] = {
      {"camera", &fill.camera}, {"light", &fill.light},
      {"colours", &fill.colours}, {"materials", &fill.materials}};
  for (const auto& [key, flag] : flags) {
    if (const Json* given = member(value, key)) {
      *flag = flag_at(*given, member_path(path, key));
    }
  }
  return fill;
}

}  // namespace

bool converter_reads(const fs::path& file) {
  const std::string extension = extension_of(file);
  // Plain 3ds Max exports have their own reader; WZR text is imported as it is, never
  // converted, whatever assimp would make of it.
  if (extension == "ase" || extension == "ask") {
    return true;
  }
  return extension != "wzr" && !extension.empty() && assimp_reads_extension(extension);
}

SceneConversionC read_scene_conversion(const Json& entry, const fs::path& file, const std::string& path) {
  SceneConversionC conversion;
  if (const Json* form = member(entry, "form")) {
    const std::string form_path = member_path(path, "form");
    const std::string text = lower(text_at(*form, form_path));
    if (text == "plain") {
      conversion.options.form = SceneFormC::plain;
    } else if (text == "wzr") {
      conversion.options.form = SceneFormC::wzr;
    } else {
      fail(form_path, "expected \"plain\" or \"wzr\", not " + quoted(form->get<std::string>()));
    }
    // A given form decides alone: "plain" converts even a file whose extension converter_reads
    // does not accept.
    conversion.convert = conversion.options.form == SceneFormC::plain;
  } else {
    conversion.convert = scene_form_of_path(file.string()) == SceneFormC::plain && converter_reads(file);
  }
  const bool scene_members = member(entry, "fill") != nullptr || member(entry, "animation") != nullptr ||
                             member(entry, "textures") != nullptr;
  if (const Json* fill = member(entry, "fill")) {
    conversion.options.fill = read_fill(*fill, member_path(path, "fill"));
  }
  if (const Json* animation = member(entry, "animation")) {
    const std::string animation_path = member_path(path, "animation");
    // An animation may be given by number or by name; both end up as text, so 2 and "2" ask for
    // the same thing.
    if (animation->is_number_integer()) {
      conversion.options.animation = std::to_string(integer_at(*animation, animation_path, 0, 1 << 20));
    } else {
      conversion.options.animation = text_at(*animation, animation_path);
    }
  }
  if (const Json* textures = member(entry, "textures")) {
    const std::string textures_path = member_path(path, "textures");
    object_at(*textures, textures_path);
    for (const auto& [name, picture] : textures->items()) {
      const std::string picture_path = member_path(textures_path, name);
      conversion.textures.push_back({name, text_at(picture, picture_path), picture_path});
    }
  }
  // Checked last, once convert is settled. An entry with "form": "wzr" and a "fill" fails here
  // instead of having the fill ignored, and even an empty "textures" object counts.
  if (scene_members && !conversion.convert) {
    fail(path, "\"fill\", \"animation\" and \"textures\" are for scene files the converter reads (" +
                   file.filename().string() + " is read as it is; \"form\": \"plain\" converts it)");
  }
  return conversion;
}

// For the project /p, /p/scenes/ship.ase becomes /p/converted/scenes/ship.ase.wzr. Keeping the old
// extension keeps ship.ase and ship.3ds apart. The paths are compared as text only, without
// looking at the disk; /q/ship.ase gives a relative path that starts with "..", so its bare name
// is used.
fs::path converted_path(const fs::path& project_folder, const fs::path& file) {
  const fs::path folder = project_folder.lexically_normal();
  fs::path inside = file.lexically_normal().lexically_relative(folder);
  if (inside.empty() || *inside.begin() == "..") {
    inside = file.filename();
  }
  return (folder / kConvertedFolder / (inside.string() + ".wzr")).lexically_normal();
}

std::string rewrite_texture_names(
    const std::string& text,
    const std::function<std::optional<std::string>(const std::string&)>& resolve) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The line keeps its newline, so line endings are copied unchanged, and a last line without
    // one ends at the text's size.
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + at, end - at);
    const std::size_t word = line.find_first_not_of(" \t");
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    // The character after the keyword is tested so that a longer word such as *BITMAP_AMOUNT is
    // not taken for it.
    if (word != std::string_view::npos && line.substr(word, 7) == "*BITMAP" &&
        (line.size() == word + 7 || line[word + 7] == ' ' || line[word + 7] == '\t') &&
        close != std::string_view::npos) {
      const std::string written(line.substr(open + 1, close - open - 1));
      if (const std::optional<std::string> path = resolve(written)) {
        // Both quotes survive: the first piece ends with the opening one and the last begins with
        // the closing one, so only the name between them changes.
        out.append(line.substr(0, open + 1));
        out += *path;
        out.append(line.substr(close));
        at = end;
        continue;
      }
    }
    out.append(line);
    at = end;
  }
  return out;
}

// Three separate passes make a better match win wherever it stands: with "A.png" listed before
// "a.png", the name "a.png" finds the second. The result points into textures and is valid only
// while that vector is unchanged.
const TextureMappingC* mapping_for(const std::vector<TextureMappingC>& textures, const std::string& written) {
  for (const TextureMappingC& mapping : textures) {
    if (mapping.scene_name == written) {
      return &mapping;
    }
  }
  for (const TextureMappingC& mapping : textures) {
    if (same_ignoring_case(mapping.scene_name, written)) {
      return &mapping;
    }
  }
  for (const TextureMappingC& mapping : textures) {
    if (same_ignoring_case(mapping.scene_name, written_file_name(written))) {
      return &mapping;
    }
  }
  return nullptr;
}

}  // namespace project_build
