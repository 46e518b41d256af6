#include "tools/korv/short_form.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

#include "animation/device/device_list.h"
#include "animation/device/device_object.h"
#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/import_interface.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/value_key.h"
#include "animation/params/file_param.h"
#include "animation/params/int_param.h"
#include "animation/params/parameter_base.h"
#include "animation/plugin/class_desc.h"
#include "engine/document/document_format.h"
#include "engine/document/layer.h"
#include "engine/files/file_list.h"
#include "engine/registry/class_registry.h"
#include "platform/file_bytes.h"
#include "platform/output_file.h"
#include "platform/printable_text.h"
#include "scenes/importers/scene_importer.h"
#include "scenes/importers/scene_to_image_importer.h"
#include "tools/korv/build_warnings.h"
#include "tools/korv/document_json.h"
#include "tools/korv/scene_conversion.h"
#include "tools/korv/temporary_conversion.h"
#include "tools/korv/texture_lookup.h"
#include "tools/korv/time_text.h"
#include "tools/korv/toolbox.h"

namespace fs = std::filesystem;

namespace project_build {
namespace {

// Nested scenes inside nested scenes: deeper is refused (and a cycle can't happen).
constexpr int kMaxSceneDepth = 8;

// Writes bytes to path whole, unless the file there holds them already: a rebuild then
// leaves a converted scene's stored textures as they were, and a watch sees no change.
bool write_unless_same(const fs::path& path, const std::string& bytes, std::string& error) {
  korv::FileBytesC existing;
  if (existing.read(path.c_str(), korv::FileLimitC{bytes.size(), "a picture"}) && existing.bytes() == bytes) {
    return true;
  }
  return korv::write_file_whole(
      path.string(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), error);
}

class ShortFormC : private ImportInterfaceC, private ValueFormC {
 public:
  explicit ShortFormC(DocumentAssemblyC& assembly) : assembly_(assembly) {}

  // A scene file's texture that was found and does not decode stops the build.
  void check_textures() const {
    if (!missing_textures_.empty()) {
      fail("$.files", "a scene file's " + missing_textures_.front());
    }
  }

  void build(const Json& project) {
    check_keys(project, "$", {"name", "size", "length", "tempo", "background", "music", "creator",
                              "labels", "files", "layers"});
    ModulePtr<DeviceObjectC> device(
        static_cast<DeviceObjectC*>(registry().create_instance(kDefaultDeviceClass)));
    if (device == nullptr) {
      fail("$", "the OpenGL device driver class is not loaded");
    }
    document().get_device_list()->add_device(device.release());
    if (const Json* music = member(project, "music")) {
      document().set_music_file_name(stored_text(*music, "$.music"));
      note_music(assembly_, document().get_music_file_name());
    }
    assembly_.read_creator(project);
    // The scene's settings first: the files' nested scenes and every time need them.
    read_short_settings(*document().get_scene(), project, "$");
    short_files_ = member(project, "files");
    if (short_files_ != nullptr) {
      array_at(*short_files_, "$.files");
      note_duplicate_names(assembly_, *short_files_);
      index_short_files();
      for (std::size_t i = 0; i < short_files_->size(); ++i) {
        short_file(i);
      }
    }
    read_short_layers(*document().get_scene(), project, "$");
    // Which file of the document each entry made: the editor finds its nested scenes'
    // text by it.
    std::vector<std::int32_t> positions(short_handles_.size(), -1);
    std::unordered_map<FileHandleC*, std::int32_t> listed;
    FileListC* files = document().get_file_list();
    for (std::uint32_t f = 0; f < files->get_file_count(); ++f) {
      listed.emplace(files->get_file(f), static_cast<std::int32_t>(f));
    }
    for (std::size_t i = 0; i < short_handles_.size(); ++i) {
      if (const auto found = listed.find(short_handles_[i]); found != listed.end()) {
        positions[i] = found->second;
      }
    }
    assembly_.set_file_positions(std::move(positions));
  }

 private:

  void read_short_settings(SceneC& scene, const Json& value, const std::string& path) {
    scene.set_layout_size(640, 480);
    scene.set_tempo(120, 4);
    scene.set_time_settings(4, 8);
    scene.set_background_colour(0, 0, 0, 1);
    if (const Json* name = member(value, "name")) {
      scene.set_name(stored_text(*name, path + ".name").c_str());
    }
    if (const Json* size = member(value, "size")) {
      expect(size->is_array() && size->size() == 2, *size, path + ".size", "an array of 2 numbers");
      const auto width = static_cast<i32>(integer_at((*size)[0], path + ".size[0]", 1, 16384));
      const auto height = static_cast<i32>(integer_at((*size)[1], path + ".size[1]", 1, 16384));
      scene.set_layout_size(width, height);
    }
    if (const Json* tempo = member(value, "tempo")) {
      if (tempo->is_array()) {
        expect(tempo->size() == 2, *tempo, path + ".tempo", "beats per minute or [beats per minute, subdivision]");
        const auto beats_per_minute = static_cast<i32>(integer_at((*tempo)[0], path + ".tempo[0]", 1, 1000));
        const auto subdivision = static_cast<i32>(integer_at((*tempo)[1], path + ".tempo[1]", 1, 64));
        scene.set_tempo(beats_per_minute, subdivision);
      } else {
        scene.set_tempo(static_cast<i32>(integer_at(*tempo, path + ".tempo", 1, 1000)), 4);
      }
    }
    if (const Json* background = member(value, "background")) {
      const auto colour = colour_at(*background, path + ".background");
      scene.set_background_colour(colour[0], colour[1], colour[2], colour[3]);
    }
    scene_stack_.push_back(&scene);
    scene.set_length(time_at(required(value, "length", path), path + ".length"));
    if (scene.get_length() <= 0) {
      fail(path + ".length", "expected a length above zero");
    }
    if (const Json* labels = member(value, "labels")) {
      object_at(*labels, path + ".labels");
      std::vector<SceneLabelC> read;
      read.reserve(labels->size());
      for (const auto& item : labels->items()) {
        // A name ends at its first zero byte, as add_label takes it.
        read.push_back({time_at(item.value(), path + ".labels." + item.key()), item.key().c_str()});
      }
      scene.add_labels(std::move(read));
      scene.sort_labels();
    }
    scene_stack_.pop_back();
  }

  // Ticks, "12.5s" or "32b" (beats at the tempo of the scene being built).
  std::int32_t time_at(const Json& value, const std::string& path) {
    if (value.is_number_integer()) {
      return int32_at(value, path);
    }
    expect(value.is_string(), value, path, "a time: ticks, \"12.5s\" or \"32b\"");
    const std::string text = value.get<std::string>();
    std::int32_t ticks = 0;
    const TimeReadC read = read_unit_time(text, tick_rate(*scene_stack_.back()), ticks);
    if (read == TimeReadC::out_of_range) {
      fail(path, "the time is out of range");
    }
    if (read != TimeReadC::ok) {
      fail(path, "expected a time: ticks, \"12.5s\" or \"32b\", not \"" + text + "\"");
    }
    return ticks;
  }

  // A file entry: {"name", "path"} imported through its class's load_file, {"name",
  // "scene": {...}} a nested scene, {"name", "image_of": "scene name"} the scene drawn
  // to an image, {"folder": name}.
  FileHandleC* short_file(std::size_t index) {
    const std::string path = item_path("$.files", index);
    if (index < short_handles_.size() && short_handles_[index] != nullptr) {
      return short_handles_[index];
    }
    if (short_handles_.size() <= index) {
      short_handles_.resize(short_files_->size(), nullptr);
    }
    const Json& entry = object_at((*short_files_)[index], path);
    check_keys(entry, path, {"name", "path", "class", "scene", "image_of", "folder", "form", "fill",
                              "animation", "textures"});
    FileHandleC* handle = nullptr;
    if (const Json* folder = member(entry, "folder")) {
      handle = document().get_file_list()->add_folder(stored_text(*folder, path + ".folder").c_str(), 0);
    } else if (const Json* scene = member(entry, "scene")) {
      handle = nested_scene_file(*scene, path + ".scene");
    } else if (const Json* source = member(entry, "image_of")) {
      const std::string source_path = path + ".image_of";
      FileHandleC* scene_file = named_file(text_at(*source, source_path), source_path);
      if (!is_scene_file(scene_file)) {
        assembly_.warn(source_path + ": " + quoted(source->get<std::string>()) + " is " +
                       file_description(scene_file) + ", not a scene: the image shows nothing");
      }
      ModulePtr<SceneToImageImporterC> importer =
          create_class<SceneToImageImporterC>(kSceneToImageImporterClassName,
                                              CLASS_TYPE_SCENE_TO_IMAGE, path);
      importer->set_scene_file(scene_file);
      handle = assembly_.add_file(std::move(importer));
    } else {
      const std::string file_path = path + ".path";
      handle = import_file(text_at(required(entry, "path", path), file_path),
                           member(entry, "class"), file_path, path + ".class", &entry, path);
    }
    if (handle == nullptr) {
      fail(path, "the file could not be added");
    }
    short_handles_[index] = handle;
    return handle;
  }

  bool is_scene_file(FileHandleC* handle) {
    ImportableBaseC* importer = handle != nullptr ? handle->get_importable() : nullptr;
    PluginClass::ClassDescC* desc = importer != nullptr ? registry().find_classdesc(importer->get_class_id()) : nullptr;
    return desc != nullptr && desc->get_class_type() == CLASS_TYPE_SCENE;
  }

  FileHandleC* nested_scene_file(const Json& value, const std::string& path) {
    if (scene_stack_.size() >= kMaxSceneDepth) {
      fail(path, "scenes nested too deeply");
    }
    object_at(value, path);
    check_keys(value, path, {"name", "size", "length", "tempo", "background", "labels", "layers"});
    ModulePtr<SceneImporterC> importer =
        create_class<SceneImporterC>(kSceneImporterClassName, CLASS_TYPE_SCENE, path);
    SceneC& scene = *importer->get_scene();
    read_short_settings(scene, value, path);
    // The layers may use files listed after this one; they are made on demand. The
    // scene is the file list's from here, and gone with its importer when the list did
    // not take it.
    FileHandleC* handle = assembly_.add_file(std::move(importer));
    if (handle == nullptr) {
      return nullptr;
    }
    read_short_layers(scene, value, path);
    return handle;
  }

  // A new object of the class of that name and kind, whose only owner is the one returned.
  template <typename Made>
  ModulePtr<Made> create_class(const std::string& name, std::int32_t kind, const std::string& path) {
    PluginClass::ClassDescC* desc = find_class(name, kind);
    if (desc == nullptr) {
      fail(path, "no loaded class \"" + name + "\"" + name_choices(trimmed(name), class_names(kind), "there are"));
    }
    ModulePtr<Made> object(static_cast<Made*>(registry().create_instance(desc->get_class_id())));
    if (object == nullptr) {
      fail(path, "the class \"" + name + "\" did not create an object");
    }
    return object;
  }

  // By class name, or by identifier written "0x0b492400:0x52474f00".
  PluginClass::ClassDescC* find_class(const std::string& name, std::int32_t kind) {
    for (std::int32_t i = 0; i < registry().get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry().get_classdesc_at(static_cast<u32>(i));
      if (desc == nullptr || !kind_matches(desc->get_class_type(), kind)) {
        continue;
      }
      const ClassIdentifierC id = desc->get_class_id();
      const std::string written = class_id_half_text(id.get_first()) + ":" +
                                  class_id_half_text(id.get_second());
      // Names are compared without surrounding blanks ("WZR 3D Scene " is stored so).
      if (trimmed(desc->get_class_name()) == trimmed(name) || name == written) {
        return desc;
      }
    }
    return nullptr;
  }

  // The names of the loaded classes of a kind, without their surrounding blanks.
  std::vector<std::string> class_names(std::int32_t kind) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < registry().get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry().get_classdesc_at(static_cast<u32>(i));
      if (desc != nullptr && kind_matches(desc->get_class_type(), kind)) {
        names.push_back(trimmed(desc->get_class_name()));
      }
    }
    return names;
  }

  // The importer is the named class, or the first loaded one whose extension matches.
  FileHandleC* import_file(const std::string& relative, const Json* class_name,
                           const std::string& path, const std::string& class_path,
                           const Json* entry = nullptr, const std::string& entry_path = "") {
    // Paths stay inside the project's folder (see texture_lookup.h).
    const std::optional<fs::path> found = find_project_file(relative, assembly_.folder());
    // A watch looks at the place the name gives inside the folder, so a file put there later is seen.
    const fs::path written = (assembly_.folder() / relative).lexically_normal();
    if (const fs::path inside = written.lexically_relative(assembly_.folder().lexically_normal());
        !inside.empty() && *inside.begin() != "..") {
      assembly_.add_input(written.string());
    }
    if (!found) {
      fail(path, "no file " + korv::printable_text(relative) +
                     " in the project's folder (a path outside it is looked for there by its file name)");
    }
    const fs::path full = *found;
    if (full != written) {
      assembly_.add_input(full.string());
    }
    std::error_code error;
    if (!fs::is_regular_file(full, error)) {
      fail(path, "no file " + korv::printable_text(full.string()));
    }
    if (FileHandleC* existing = find_imported(full)) {
      return existing;
    }
    // A plain export is converted to WZR text, which the importer then reads.
    fs::path imported = full;
    // The importers a file is offered to go by its extension; a WZR file by another
    // name goes to the WZR ones.
    fs::path offered = full;
    if (entry != nullptr) {
      const SceneConversionC conversion = read_scene_conversion(*entry, full, entry_path);
      if (conversion.convert) {
        imported = offered = convert_scene(full, conversion, path);
      } else if (conversion.options.form == SceneFormC::wzr) {
        offered = "scene.wzr";
      }
    }
    std::vector<PluginClass::ClassDescC*> candidates;
    if (class_name != nullptr) {
      PluginClass::ClassDescC* desc = find_class(text_at(*class_name, class_path), CLASS_TYPE_IMPORTER);
      if (desc == nullptr) {
        fail(class_path, "no loaded importer class \"" + class_name->get<std::string>() + "\"" +
                             name_choices(trimmed(class_name->get<std::string>()), class_names(CLASS_TYPE_IMPORTER),
                                          "there are"));
      }
      candidates.push_back(desc);
    } else {
      candidates = importers_for(offered);
      if (candidates.empty()) {
        fail(path, "no loaded importer reads ." + extension_of(offered) + " files");
      }
    }
    return import_with(candidates, full, path, imported);
  }

  // Runs the converter for the scene file and writes its text under the project's
  // converted/ folder, the textures it names rewritten to the project's pictures; the
  // path of that file. What was filled in and what the WZR form cannot hold are listed.
  fs::path convert_scene(const fs::path& full, const SceneConversionC& conversion, const std::string& path) {
    ConvertedSceneC converted;
    std::string error;
    if (!convert_scene_file(full.string(), conversion.options, converted, error)) {
      fail(path, error);
    }
    if (const std::string reason = cut_short_reason(converted); !reason.empty()) {
      fail(path, korv::printable_text(full.string()) + ": " + reason);
    }
    const std::string shown = korv::printable_text(stored_file_name(full));
    for (const std::string& line : converted.fill_ins) {
      assembly_.note_fill_in(shown + ": " + line);
    }
    for (const std::string& line : converted.warnings) {
      assembly_.warn(shown + ": " + line);
    }
    for (const std::string& line : converted.messages) {
      assembly_.warn(shown + ": " + line);
    }
    const fs::path target = converted_path(assembly_.folder(), full);
    std::error_code made;
    fs::create_directories(target.parent_path(), made);
    // Textures stored in the scene file become picture files beside the converted scene,
    // which its materials then name by their path in the project as any other picture.
    std::map<std::string, std::string> stored;
    for (const ScenePictureC& picture : converted.pictures) {
      if (picture.name.empty() || fs::path(picture.name).filename() != fs::path(picture.name)) {
        fail(path, "a texture stored in " + shown + " has no usable file name: " +
                       korv::printable_text(picture.name));
      }
      const fs::path picture_path = target.parent_path() / picture.name;
      if (!write_unless_same(picture_path, picture.bytes, error)) {
        fail(path, "the texture stored in the scene cannot be written: " + error);
      }
      stored[picture.name] =
          picture_path.lexically_normal().lexically_relative(assembly_.folder().lexically_normal()).generic_string();
    }
    std::vector<bool> used(conversion.textures.size(), false);
    const std::string text = rewrite_texture_names(converted.text, [&](const std::string& written) {
      if (mapping_for(conversion.textures, written) == nullptr) {
        if (const auto found = stored.find(written); found != stored.end()) {
          return std::optional<std::string>(found->second);
        }
      }
      return picture_for(written, full.parent_path(), conversion.textures, used);
    });
    for (std::size_t i = 0; i < used.size(); ++i) {
      if (!used[i]) {
        assembly_.warn(conversion.textures[i].path + ": " + quoted(conversion.textures[i].scene_name) +
                       " is not a texture name of " + shown);
      }
    }
    if (!korv::write_file_whole(target.string(),
                                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                error)) {
      fail(path, "the converted scene cannot be written: " + error);
    }
    return target;
  }

  // A texture name of a converted scene as a path under the project's folder: the
  // picture the file's "textures" member maps it to, else the file find_texture finds
  // for it; nullopt leaves the name as it is.
  std::optional<std::string> picture_for(const std::string& written, const fs::path& scene_folder,
                                         const std::vector<TextureMappingC>& textures,
                                         std::vector<bool>& used) {
    std::optional<fs::path> found;
    if (const TextureMappingC* mapping = mapping_for(textures, written)) {
      used[static_cast<std::size_t>(mapping - textures.data())] = true;
      found = mapped_picture(*mapping, scene_folder);
      if (!found) {
        fail(mapping->path, "no picture " + quoted(mapping->picture) +
                                " in the project's folder or among its files");
      }
    } else if (!written.empty()) {
      found = find_texture(written, {scene_folder, assembly_.folder()}, picture_extensions());
    }
    if (!found) {
      return std::nullopt;
    }
    const fs::path inside = found->lexically_normal().lexically_relative(assembly_.folder().lexically_normal());
    if (inside.empty() || *inside.begin() == "..") {
      return found->generic_string();
    }
    return inside.generic_string();
  }

  // A mapped picture: a file of $.files by name, else a name or path in the project's
  // folder (one without an extension matches a file of that name with any).
  std::optional<fs::path> mapped_picture(const TextureMappingC& mapping, const fs::path& scene_folder) {
    if (short_files_ != nullptr) {
      for (const Json& listed : *short_files_) {
        const Json* name = listed.is_object() ? member(listed, "name") : nullptr;
        const Json* listed_path = listed.is_object() ? member(listed, "path") : nullptr;
        if (name != nullptr && name->is_string() && *name == mapping.picture && listed_path != nullptr &&
            listed_path->is_string()) {
          return find_texture(listed_path->get<std::string>(), {assembly_.folder()}, picture_extensions());
        }
      }
    }
    return find_texture(mapping.picture, {assembly_.folder(), scene_folder}, picture_extensions());
  }

  // The extensions the loaded image importers read (lower case): what a texture name
  // without an extension may be completed with, so that it never finds the scene file.
  std::vector<std::string> picture_extensions() {
    std::vector<std::string> extensions;
    for (std::int32_t i = 0; i < registry().get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry().get_classdesc_at(static_cast<u32>(i));
      if (desc == nullptr || desc->get_class_type() != CLASS_TYPE_IMPORTER ||
          desc->get_super_class_id().get_id() != SUPERCLASS_IMAGE_IMPORTER) {
        continue;
      }
      for (std::int32_t e = 0; e < desc->get_extension_count(); ++e) {
        std::string extension = desc->get_extension(e) != nullptr ? desc->get_extension(e) : "";
        for (char& c : extension) {
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (!extension.empty()) {
          extensions.push_back(extension);
        }
      }
    }
    // With no image importer loaded nothing can be completed.
    if (extensions.empty()) {
      extensions.push_back(".");
    }
    return extensions;
  }

  static std::string extension_of(const fs::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) {
      extension.erase(0, 1);
    }
    for (char& c : extension) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
  }

  std::vector<PluginClass::ClassDescC*> importers_for(const fs::path& file,
                                                      u32 super_filter = 0) {
    std::vector<PluginClass::ClassDescC*> found;
    const std::string extension = extension_of(file);
    for (std::int32_t i = 0; i < registry().get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry().get_classdesc_at(static_cast<u32>(i));
      if (desc == nullptr || desc->get_class_type() != CLASS_TYPE_IMPORTER ||
          (super_filter != 0 && desc->get_super_class_id().get_id() != super_filter)) {
        continue;
      }
      for (std::int32_t e = 0; e < desc->get_extension_count(); ++e) {
        const char* candidate = desc->get_extension(e);
        std::string lower = candidate != nullptr ? candidate : "";
        for (char& c : lower) {
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (!lower.empty() && lower == extension) {
          found.push_back(desc);
          break;
        }
      }
    }
    return found;
  }

  // loaded is the file the importer reads: full itself, or its converted text.
  FileHandleC* import_with(const std::vector<PluginClass::ClassDescC*>& candidates,
                           const fs::path& full, const std::string& path, const fs::path& loaded) {
    std::string reason;
    for (PluginClass::ClassDescC* desc : candidates) {
      ModulePtr<ImportableBaseC> importer(
          static_cast<ImportableBaseC*>(registry().create_instance(desc->get_class_id())));
      if (importer == nullptr) {
        continue;
      }
      importing_.push_back(full);
      load_failure_.clear();
      const std::size_t textures_failed = missing_textures_.size();
      const bool read = importer->load_file(stored_file_name(loaded).c_str(), this);
      importing_.pop_back();
      if (read && missing_textures_.size() > textures_failed) {
        fail(path, korv::printable_text(full.string()) + ": " + missing_textures_[textures_failed]);
      }
      if (read) {
        FileHandleC* handle = assembly_.add_file(std::move(importer));
        imported_.emplace(full, handle);
        return handle;
      }
      reason += load_failure_reason(desc, candidates.size(), reason.empty());
    }
    fail(path, korv::printable_text(full.string()) + ": " +
                   (reason.empty() ? "no importer could be created" : reason));
  }

  // Importers keep the name they were given: relative to the working folder when the
  // file is under it, so a document built in its project's folder names its files
  // the same wherever the project lives.
  static std::string stored_file_name(const fs::path& full) {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    if (!error) {
      const fs::path relative = full.lexically_relative(here);
      if (!relative.empty() && *relative.begin() != "..") {
        return relative.string();
      }
    }
    return full.string();
  }

  FileHandleC* find_imported(const fs::path& full) const {
    const auto found = imported_.find(full);
    return found != imported_.end() ? found->second : nullptr;
  }

  // Every name and path of the short form's list, and every file name of its paths:
  // looked up in constant time however long the list is.
  void index_short_files() {
    for (std::size_t i = 0; i < short_files_->size(); ++i) {
      const Json& entry = (*short_files_)[i];
      if (!entry.is_object()) {
        continue;
      }
      const Json* entry_name = member(entry, "name");
      const Json* entry_path = member(entry, "path");
      // The first entry that has the text as its name or its path is the one used.
      if (entry_name != nullptr && entry_name->is_string()) {
        named_files_.emplace(entry_name->get<std::string>(), i);
      }
      if (entry_path != nullptr && entry_path->is_string()) {
        named_files_.emplace(entry_path->get<std::string>(), i);
        files_by_file_name_[written_file_name(entry_path->get<std::string>())].push_back(i);
      }
    }
  }

  // A file of the short form's list by its name, or by its path as written.
  FileHandleC* named_file(const std::string& name, const std::string& path) {
    if (const auto found = named_files_.find(name); found != named_files_.end()) {
      const std::size_t i = found->second;
      if (resolving_.count(i) != 0) {
        fail(path, "the file \"" + name + "\" refers to itself");
      }
      resolving_.insert(i);
      FileHandleC* handle = short_file(i);
      resolving_.erase(i);
      return handle;
    }
    fail(path, "no file named \"" + name + "\" in $.files");
  }

  // ImportInterfaceC: a path a scene file names (a texture) becomes a file of the
  // document: next to the scene file first, then by file name among the project's files.
  FileHandleC* request_file(const char* requested, const SuperClassIdC& super_filter,
                            const ClassIdentifierC& class_filter) override {
    // Every material asks, also those without a texture (an empty path).
    if (requested == nullptr || *requested == '\0' || importing_.empty()) {
      return nullptr;
    }
    // Only inside the scene file's and the project's folders (see texture_lookup.h).
    // A watch also looks at where the name points beside the scene, so a picture put there
    // later is seen.
    const fs::path scene_folder = importing_.back().parent_path();
    if (!leaves_folder(requested)) {
      std::string written = requested;
      std::replace(written.begin(), written.end(), '\\', '/');
      assembly_.add_input((scene_folder / written).lexically_normal().string());
    }
    assembly_.add_input((scene_folder / written_file_name(requested)).lexically_normal().string());
    std::vector<fs::path> tries;
    if (std::optional<fs::path> found =
            find_texture(requested, {scene_folder, assembly_.folder()}, picture_extensions())) {
      tries.push_back(*found);
    }
    if (const auto same = files_by_file_name_.find(written_file_name(requested));
        same != files_by_file_name_.end()) {
      for (const std::size_t i : same->second) {
        const std::string entry_path = member((*short_files_)[i], "path")->get<std::string>();
        if (std::optional<fs::path> listed = find_project_file(entry_path, assembly_.folder())) {
          tries.push_back(*listed);
        }
      }
    }
    for (const fs::path& candidate : tries) {
      assembly_.add_input(candidate.string());
      std::error_code error;
      if (!fs::is_regular_file(candidate, error)) {
        continue;
      }
      if (FileHandleC* existing = find_imported(candidate)) {
        return existing;
      }
      std::vector<PluginClass::ClassDescC*> candidates = importers_for(candidate, super_filter.get_id());
      if (class_filter.get_first() != 0 || class_filter.get_second() != 0) {
        std::erase_if(candidates, [&](PluginClass::ClassDescC* desc) {
          return !(desc->get_class_id() == class_filter);
        });
      }
      std::string reason;
      for (PluginClass::ClassDescC* desc : candidates) {
        ModulePtr<ImportableBaseC> importer(
            static_cast<ImportableBaseC*>(registry().create_instance(desc->get_class_id())));
        load_failure_.clear();
        if (importer != nullptr && importer->load_file(stored_file_name(candidate).c_str(), this)) {
          FileHandleC* handle = assembly_.add_file(std::move(importer));
          imported_.emplace(candidate, handle);
          return handle;
        }
        reason += load_failure_reason(desc, candidates.size(), reason.empty());
      }
      if (candidates.empty()) {
        reason = "no loaded image importer reads ." + extension_of(candidate) + " files";
      }
      missing_textures_.push_back("texture \"" + korv::printable_text(requested) + "\" (" +
                                  korv::printable_text(stored_file_name(candidate)) +
                                  ") does not decode: " + reason);
      return nullptr;
    }
    // As the player does, a texture that is nowhere leaves its material untextured.
    assembly_.warn(korv::printable_text(importing_.back().string()) + ": texture " +
                   korv::printable_text(requested) + " not found; the material stays untextured");
    return nullptr;
  }

  // What the importer of class desc said when it could not read a file: its reason, and
  // its class name too when several classes were tried.
  std::string load_failure_reason(PluginClass::ClassDescC* desc, std::size_t tried, bool first) const {
    const std::string reason = load_failure_.empty() ? "cannot read it" : load_failure_;
    const std::string named = tried > 1 || load_failure_.empty()
                                  ? trimmed(desc->get_class_name()) + ": " + reason
                                  : reason;
    return (first ? "" : "; ") + named;
  }

  // The reason arrives printable; korv_fail's one_line catches a module that forgot.
  void load_failed(ImportableBaseC*, const char* reason) override { load_failure_ = reason != nullptr ? reason : ""; }

  void importer_created(ImportableBaseC*, std::int32_t) override {}

  void read_short_layers(SceneC& scene, const Json& value, const std::string& path) {
    const Json* layers = member(value, "layers");
    if (layers == nullptr) {
      return;
    }
    scene_stack_.push_back(&scene);
    array_at(*layers, path + ".layers");
    for (std::size_t i = 0; i < layers->size(); ++i) {
      const std::string layer_path = item_path(path + ".layers", i);
      const Json& entry = object_at((*layers)[i], layer_path);
      check_keys(entry, layer_path, {"name", "from", "to", "stretches", "effects"});
      LayerC* layer = DocumentAssemblyC::add_layer(scene, layer_path);
      if (const Json* name = member(entry, "name")) {
        layer->set_name(stored_text(*name, layer_path + ".name").c_str());
      }
      const std::int32_t layer_length =
          short_segment(layer->get_time_segment(), entry, scene.get_length(), layer_path);
      const Json* effects = member(entry, "effects");
      if (effects == nullptr) {
        continue;
      }
      array_at(*effects, layer_path + ".effects");
      for (std::size_t e = effects->size(); e-- > 0;) {
        const std::string effect_path = item_path(layer_path + ".effects", e);
        layer->add_effect(short_effect((*effects)[e], effect_path, layer_length).release());
      }
    }
    scene_stack_.pop_back();
  }

  // When a layer or an effect is active: "from" and "to" (default: 0 and default_to),
  // or "stretches", [[from, to], ...], for one active more than once; then "from" is
  // where its own time starts (default: the first stretch's start). The result is its
  // length from its start to its last end, the default "to" of what it holds.
  std::int32_t short_segment(TimeSegmentC* segment, const Json& entry, std::int32_t default_to,
                             const std::string& path) {
    const Json* from_text = member(entry, "from");
    const std::int32_t from = from_text != nullptr ? time_at(*from_text, path + ".from") : 0;
    const Json* stretches = member(entry, "stretches");
    if (stretches == nullptr) {
      const std::int32_t to = member(entry, "to") != nullptr ? time_at(entry["to"], path + ".to") : default_to;
      if (to <= from) {
        fail(path + ".to", "expected a time after \"from\"");
      }
      assembly_.set_segment(segment, from, {0, to - from}, path);
      return to - from;
    }
    if (member(entry, "to") != nullptr) {
      fail(path + ".to", "expected either \"to\" or \"stretches\", not both (the stretches say where it ends)");
    }
    const std::string list_path = path + ".stretches";
    array_at(*stretches, list_path);
    if (stretches->size() > kMaxKeys / 2) {
      fail(list_path, "too many stretches");
    }
    // A stored segment may end on a lone mark, which turns nothing on: [from] as the
    // last stretch keeps it.
    std::vector<std::int32_t> marks;
    for (std::size_t i = 0; i < stretches->size(); ++i) {
      const std::string stretch_path = item_path(list_path, i);
      const Json& stretch = (*stretches)[i];
      const bool last = i + 1 == stretches->size();
      expect(stretch.is_array() && (stretch.size() == 2 || (last && stretch.size() == 1)), stretch,
             stretch_path, last ? "a stretch [from, to] (or [from] for a lone last mark)" : "a stretch [from, to]");
      for (std::size_t m = 0; m < stretch.size(); ++m) {
        const std::string mark_path = stretch_path + "[" + std::to_string(m) + "]";
        const std::int32_t time = time_at(stretch[m], mark_path);
        if (!marks.empty() && time < marks.back()) {
          fail(mark_path, m == 0 ? "expected the stretches in time order, each after the one before"
                                 : "expected a time not before the stretch's start");
        }
        marks.push_back(time);
      }
    }
    const std::int32_t offset = from_text != nullptr ? from : (marks.empty() ? 0 : marks.front());
    std::vector<std::int32_t> relative;
    relative.reserve(marks.size());
    for (std::int32_t mark : marks) {
      const std::int64_t shifted = static_cast<std::int64_t>(mark) - offset;
      if (shifted < INT32_MIN || shifted > INT32_MAX) {
        fail(list_path, "the stretches lie too far from \"from\"");
      }
      relative.push_back(static_cast<std::int32_t>(shifted));
    }
    assembly_.set_segment(segment, offset, relative, list_path);
    const std::int64_t length = static_cast<std::int64_t>(marks.empty() ? default_to : marks.back()) - offset;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(length, INT32_MIN, INT32_MAX));
  }

  // Effect times are relative to the layer's start; key times to the effect's start.
  ModulePtr<EffectBaseC> short_effect(const Json& entry, const std::string& path, std::int32_t layer_length) {
    object_at(entry, path);
    check_keys(entry, path, {"class", "name", "from", "to", "stretches", "params"});
    ModulePtr<EffectBaseC> effect = create_class<EffectBaseC>(
        text_at(required(entry, "class", path), path + ".class"), CLASS_TYPE_EFFECT, path + ".class");
    if (const Json* name = member(entry, "name")) {
      effect->set_name(stored_text(*name, path + ".name").c_str());
    }
    short_segment(effect->get_time_segment(), entry, layer_length, path);
    if (const Json* params = member(entry, "params")) {
      object_at(*params, path + ".params");
      // Files first: a file can bring gizmos and change the others' ranges and labels
      // (a 3D scene lists its lights' gizmos and names its cameras), so the values
      // written beside it are taken as the file has them, whatever their order.
      std::set<std::string> applied;
      for (const bool files : {true, false}) {
        for (const auto& gizmo_item : params->items()) {
          const std::string gizmo_path = path + ".params." + gizmo_item.key();
          GizmoBaseC* gizmo = files ? gizmo_named(effect.get(), gizmo_item.key())
                                    : find_gizmo(effect.get(), gizmo_item.key(), gizmo_path);
          if (gizmo == nullptr) {
            continue;
          }
          object_at(gizmo_item.value(), gizmo_path);
          for (const auto& param_item : gizmo_item.value().items()) {
            const std::string param_path = gizmo_path + "." + param_item.key();
            ParameterBaseC* parameter = files ? parameter_named(gizmo, param_item.key())
                                              : find_parameter(gizmo, param_item.key(), param_path);
            if (parameter != nullptr && (!files || parameter->get_type() == PARAM_TYPE_FILE) &&
                applied.insert(param_path).second) {
              short_parameter(parameter, param_item.value(), param_path);
            }
          }
        }
      }
    }
    note_missing_camera(assembly_, effect.get(), path);
    note_nodes_without_material(assembly_, effect.get(), path);
    return effect;
  }

  static GizmoBaseC* gizmo_named(EffectBaseC* effect, const std::string& name) {
    for (i32 i = 0; i < effect->get_gizmo_count(); ++i) {
      GizmoBaseC* gizmo = effect->get_gizmo(i);
      if (gizmo != nullptr && name == gizmo->get_name()) {
        return gizmo;
      }
    }
    return nullptr;
  }

  static GizmoBaseC* find_gizmo(EffectBaseC* effect, const std::string& name, const std::string& path) {
    std::vector<std::string> names;
    for (i32 i = 0; i < effect->get_gizmo_count(); ++i) {
      GizmoBaseC* gizmo = effect->get_gizmo(i);
      if (gizmo != nullptr && name == gizmo->get_name()) {
        return gizmo;
      }
      if (gizmo != nullptr) {
        names.emplace_back(gizmo->get_name());
      }
    }
    fail(path, "no gizmo \"" + name + "\" in " + trimmed(effect->get_class_name()) +
                   name_choices(name, names, "it has"));
  }

  static ParameterBaseC* find_parameter(GizmoBaseC* gizmo, const std::string& name, const std::string& path) {
    std::vector<std::string> names;
    for (i32 i = 0; i < gizmo->get_parameter_count(); ++i) {
      ParameterBaseC* parameter = gizmo->get_parameter(i);
      if (parameter != nullptr && name == parameter->get_name()) {
        return parameter;
      }
      if (parameter != nullptr) {
        names.emplace_back(parameter->get_name());
      }
    }
    fail(path, std::string("no parameter \"") + name + "\" in gizmo " + gizmo->get_name() +
                   name_choices(name, names, "it has"));
  }

  // A value, or {"keys": [[time, value, "linear"|"smooth"|"hold", {SHAPE}], ...], "before",
  // "after", "value"}.
  void short_parameter(ParameterBaseC* parameter, const Json& value, const std::string& path) {
    if (!value.is_object()) {
      parameter->remove_flags(PARAM_FLAG_ANIMATED);
      assembly_.set_value(parameter, value, path, *this);
      if (parameter->get_type() != PARAM_TYPE_TEXT && parameter->get_type() != PARAM_TYPE_FILE) {
        note_value(assembly_, parameter, key_values(parameter, value, path, channels_of(parameter->get_type())), path,
                   "becomes");
      }
      return;
    }
    check_keys(value, path, {"keys", "before", "after", "value"});
    if (controller_type_of(parameter->get_type()) == CONTROLLER_NONE ||
        parameter->get_type() == PARAM_TYPE_FILE) {
      fail(path, std::string("the ") + parameter_type_name(parameter->get_type()) +
                     " parameter cannot have keys here");
    }
    // Its own value, which the keys hide: what it reads once its keys are taken away.
    if (const Json* own = member(value, "value")) {
      parameter->remove_flags(PARAM_FLAG_ANIMATED);
      assembly_.set_value(parameter, *own, path + ".value", *this);
    }
    ControllerC* controller = assembly_.ensure_controller(parameter, path);
    controller->set_before_mode(range_mode(member(value, "before"), path + ".before"));
    controller->set_after_mode(range_mode(member(value, "after"), path + ".after"));
    const Json& keys = array_at(required(value, "keys", path), path + ".keys");
    if (keys.empty() || keys.size() > kMaxKeys) {
      fail(path + ".keys", "expected at least one key");
    }
    DocumentAssemblyC::clear_keys(controller);
    const std::size_t channels = channels_of(parameter->get_type());
    std::int64_t previous = INT64_MIN;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string key_path = item_path(path + ".keys", i);
      const Json& key = keys[i];
      expect(key.is_array() && key.size() >= 2 && key.size() <= 4, key, key_path,
             "a key [time, value], [time, value, \"linear\"|\"smooth\"|\"hold\"] or [time, value, KIND, {SHAPE}]");
      const std::int32_t time = time_at(key[0], key_path + "[0]");
      if (time <= previous) {
        fail(key_path + "[0]", "expected the keys in increasing time order");
      }
      previous = time;
      std::vector<float> values = key_values(parameter, key[1], key_path + "[1]", channels);
      note_value(assembly_, parameter, values, key_path + "[1]", "reads as");
      u32 flags = parameter->get_type() == PARAM_TYPE_INT ? KEY_HOLD : KEY_SMOOTH;
      // The shape may follow the kind or stand in its place.
      const Json* shape = key.size() == 4 ? &key[3] : key.size() == 3 && key[2].is_object() ? &key[2] : nullptr;
      if (key.size() == 4 || (key.size() == 3 && shape == nullptr)) {
        const std::string interpolation = text_at(key[2], key_path + "[2]");
        if (interpolation == "linear") {
          flags = KEY_LINEAR;
        } else if (interpolation == "smooth") {
          flags = KEY_SMOOTH;
        } else if (interpolation == "hold") {
          flags = KEY_HOLD;
        } else {
          fail(key_path + "[2]", "expected \"linear\", \"smooth\" or \"hold\", not \"" + interpolation + "\"");
        }
      }
      auto* value_key = dynamic_cast<ValueKeyC*>(controller->add_key_after_last(time));
      if (value_key == nullptr) {
        fail(key_path, "the key could not be made");
      }
      value_key->set_value(values.data());
      value_key->set_flags(flags);
      if (shape != nullptr) {
        key_shape(value_key, *shape, key_path + "[" + std::to_string(key.size() - 1) + "]");
      }
    }
    controller->update_tangents();
    parameter->add_flags(PARAM_FLAG_ANIMATED);
  }

  // {"tension", "continuity", "bias", "ease_in", "ease_out"}: the Kochanek-Bartels
  // shape of a smooth key and its easing, each 0 when left out.
  static void key_shape(ValueKeyC* key, const Json& shape, const std::string& path) {
    object_at(shape, path);
    check_keys(shape, path, {"tension", "continuity", "bias", "ease_in", "ease_out"});
    const auto field = [&](const char* name) {
      const Json* value = member(shape, name);
      return value != nullptr ? float_at(*value, member_path(path, name)) : 0.0f;
    };
    key->set_tension(field("tension"));
    key->set_continuity(field("continuity"));
    key->set_bias(field("bias"));
    key->set_ease_in(field("ease_in"));
    key->set_ease_out(field("ease_out"));
  }

  std::vector<float> key_values(ParameterBaseC* parameter, const Json& value, const std::string& path,
                                std::size_t channels) {
    if (parameter->get_type() == PARAM_TYPE_INT) {
      return {static_cast<float>(DocumentAssemblyC::int_value(parameter, value, path))};
    }
    if (parameter->get_type() == PARAM_TYPE_COLOR) {
      return colour_at(value, path);
    }
    return floats_at(value, path, channels);
  }

  static i32 range_mode(const Json* value, const std::string& path) {
    if (value == nullptr) {
      return RANGE_HOLD;
    }
    const std::string text = text_at(*value, path);
    if (text == "hold") {
      return RANGE_HOLD;
    }
    if (text == "repeat") {
      return RANGE_REPEAT;
    }
    if (text == "loop") {
      return RANGE_LOOP;
    }
    fail(path, "expected \"hold\", \"repeat\" or \"loop\", not \"" + text + "\"");
  }

  FileHandleC* file_value(const Json& value, const std::string& path) override {
    return value.is_null() ? nullptr : named_file(text_at(value, path), path);
  }
  std::vector<float> colour_value(const Json& value, const std::string& path) override {
    return colour_at(value, path);
  }

  DocumentC& document() { return assembly_.document(); }
  ClassRegistryC& registry() { return assembly_.registry(); }

  DocumentAssemblyC& assembly_;
  std::vector<SceneC*> scene_stack_;
  const Json* short_files_ = nullptr;
  std::vector<FileHandleC*> short_handles_;
  std::set<std::size_t> resolving_;
  std::vector<fs::path> importing_;
  // Each file read once, by its full path.
  std::map<fs::path, FileHandleC*> imported_;
  std::unordered_map<std::string, std::size_t> named_files_;
  std::unordered_map<std::string, std::vector<std::size_t>> files_by_file_name_;
  std::vector<std::string> missing_textures_;
  // Why the importer asked last could not read its file (empty when it did not say).
  std::string load_failure_;
};

}  // namespace

std::vector<std::uint8_t> build_short_form(DocumentAssemblyC& assembly, const Json& project) {
  // The form is the import interface the importers were given: it lives until the
  // document is written.
  ShortFormC form(assembly);
  form.build(project);
  form.check_textures();
  return assembly.finish();
}

}  // namespace project_build
