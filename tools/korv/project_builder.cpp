#include "tools/korv/project_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "animation/device/device_list.h"
#include "animation/device/device_object.h"
#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/import_interface.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"
#include "animation/keys/time_segment.h"
#include "animation/keys/value_key.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"
#include "animation/plugin/class_desc.h"
#include "animation/time/time_base.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/document/document.h"
#include "engine/document/document_format.h"
#include "engine/document/document_writer.h"
#include "engine/document/layer.h"
#include "engine/registry/class_registry.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "scenes/importers/scene_importer.h"
#include "scenes/importers/scene_to_image_importer.h"
#include "tools/korv/document_json.h"
#include "tools/korv/scene_notes.h"
#include "tools/korv/texture_lookup.h"
#include "tools/korv/time_text.h"
#include "tools/korv/toolbox.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Project texts larger than this are refused before parsing.
constexpr std::uintmax_t kMaxProjectSize = 256u << 20;
// Keys per controller and marks per segment a project may ask for.
constexpr std::size_t kMaxKeys = 1u << 20;
// Nested scenes inside nested scenes: deeper is refused (and a cycle can't happen).
constexpr int kMaxSceneDepth = 8;

// One mistake in the project: where (a JSON path) and what was expected. Thrown inside
// the builder only and turned into the error line at its edge.
struct ProjectErrorC {
  std::string path;
  std::string message;
};

[[noreturn]] void fail(const std::string& path, const std::string& message) {
  throw ProjectErrorC{path.empty() ? "$" : path, message};
}

std::string member_path(const std::string& path, const std::string& key) { return path + "." + key; }
std::string item_path(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

std::string kind_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "true or false";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array of " + std::to_string(value.size());
    case Json::value_t::object:
      return "an object";
    default:
      return "a number";
  }
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A name from a text or a module, quoted and safe to print.
std::string quoted(const std::string& text) { return "\"" + korv::printable_text(text) + "\""; }
std::string quoted(const char* text) { return quoted(std::string(text != nullptr ? text : "")); }

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += std::string(text.empty() ? "" : ", ") + name;
  }
  return text;
}

// The names that differ from one that matched nothing only in letter case: the likely
// ones, named at the end of the message.
std::string likely_names(const std::string& name, const std::vector<std::string>& names) {
  std::vector<std::string> likely;
  for (const std::string& candidate : names) {
    if (same_ignoring_case(candidate, name)) {
      likely.push_back(candidate);
    }
  }
  if (likely.empty()) {
    return "";
  }
  std::string text = "; did you mean ";
  for (std::size_t i = 0; i < likely.size(); ++i) {
    text += std::string(i == 0 ? "" : " or ") + "\"" + likely[i] + "\"";
  }
  return text + "?";
}

// " (there are: A, B, C)", and the likely ones.
std::string name_choices(const std::string& name, const std::vector<std::string>& names,
                         const char* list_lead) {
  return " (" + std::string(list_lead) + ": " + (names.empty() ? "none" : joined(names)) + ")" +
         likely_names(name, names);
}

void expect(bool ok, const Json& value, const std::string& path, const char* expected) {
  if (!ok) {
    fail(path, std::string("expected ") + expected + ", found " + kind_name(value));
  }
}

const Json& object_at(const Json& value, const std::string& path) {
  expect(value.is_object(), value, path, "an object");
  return value;
}
const Json& array_at(const Json& value, const std::string& path) {
  expect(value.is_array(), value, path, "an array");
  return value;
}
const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}
const Json& required(const Json& object, const char* key, const std::string& path) {
  const Json* value = member(object, key);
  if (value == nullptr) {
    fail(member_path(path, key), "missing");
  }
  return *value;
}

// Only the members a form knows: a misspelt key is a mistake, not a silent default.
void check_keys(const Json& object, const std::string& path,
                std::initializer_list<const char*> known) {
  for (const auto& item : object.items()) {
    bool found = false;
    for (const char* key : known) {
      found = found || item.key() == key;
    }
    if (!found) {
      std::string list;
      for (const char* key : known) {
        list += list.empty() ? "" : ", ";
        list += key;
      }
      fail(member_path(path, item.key()), "unknown member (known: " + list + ")");
    }
  }
}

std::string text_at(const Json& value, const std::string& path) {
  expect(value.is_string(), value, path, "a string");
  return value.get<std::string>();
}

// The dump writes bytes above 127 as one code point each; the text parser gives UTF-8.
std::string stored_text(const Json& value, const std::string& path) {
  const std::string utf8 = text_at(value, path);
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      bytes += static_cast<char>(byte);
    } else if ((byte == 0xc2 || byte == 0xc3) && i + 1 < utf8.size()) {
      bytes += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3f));
    } else {
      fail(path, "expected a text whose characters are bytes (U+0000 to U+00FF)");
    }
  }
  if (bytes.size() >= kNameBufferSize) {
    fail(path, "expected a text shorter than " + std::to_string(kNameBufferSize) + " bytes");
  }
  return bytes;
}

double number_at(const Json& value, const std::string& path) {
  expect(value.is_number(), value, path, "a number");
  return value.get<double>();
}

float float_at(const Json& value, const std::string& path) {
  const double number = number_at(value, path);
  if (!std::isfinite(number) || std::fabs(number) > 3.4e38) {
    fail(path, "expected a number a float can hold");
  }
  return static_cast<float>(number);
}

std::int64_t integer_at(const Json& value, const std::string& path, std::int64_t min,
                        std::int64_t max) {
  expect(value.is_number_integer(), value, path, "a whole number");
  const bool is_unsigned = value.is_number_unsigned();
  const std::int64_t number =
      is_unsigned ? static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(),
                                                                      INT64_MAX))
                  : value.get<std::int64_t>();
  if (number < min || number > max) {
    fail(path, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  }
  return number;
}

std::int32_t int32_at(const Json& value, const std::string& path) {
  return static_cast<std::int32_t>(integer_at(value, path, INT32_MIN, INT32_MAX));
}
u32 uint32_at(const Json& value, const std::string& path) {
  return static_cast<u32>(integer_at(value, path, 0, UINT32_MAX));
}
std::int32_t int32_member(const Json& object, const char* key, const std::string& path) {
  return int32_at(required(object, key, path), member_path(path, key));
}

// "0x18da039d" as the dump writes identifier halves.
u32 hex_at(const Json& value, const std::string& path) {
  const std::string text = text_at(value, path);
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') ||
      text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) {
    fail(path, "expected a hexadecimal number such as \"0x0000000b\"");
  }
  return static_cast<u32>(std::stoul(text.substr(2), nullptr, 16));
}

ClassIdentifierC class_id_at(const Json& value, const std::string& path) {
  expect(value.is_array() && value.size() == 2, value, path, "a class identifier [\"0x...\", \"0x...\"]");
  const u32 first = hex_at(value[0], item_path(path, 0));
  return ClassIdentifierC(first, hex_at(value[1], item_path(path, 1)));
}

std::vector<float> floats_at(const Json& value, const std::string& path, std::size_t count) {
  std::vector<float> out;
  if (count == 1) {
    out.push_back(float_at(value, path));
    return out;
  }
  const std::string expected = "an array of " + std::to_string(count) + " numbers";
  expect(value.is_array() && value.size() == count, value, path, expected.c_str());
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(float_at(value[i], item_path(path, i)));
  }
  return out;
}

std::size_t channels_of(std::int32_t type) {
  switch (type) {
    case PARAM_TYPE_VECTOR2:
      return 2;
    case PARAM_TYPE_VECTOR3:
      return 3;
    case PARAM_TYPE_COLOR:
      return 4;
    default:
      return 1;
  }
}

i32 controller_type_of(std::int32_t param_type) {
  switch (param_type) {
    case PARAM_TYPE_INT:
      return CONTROLLER_INT;
    case PARAM_TYPE_FLOAT:
      return CONTROLLER_FLOAT;
    case PARAM_TYPE_VECTOR2:
      return CONTROLLER_VECTOR2;
    case PARAM_TYPE_VECTOR3:
      return CONTROLLER_VECTOR3;
    case PARAM_TYPE_COLOR:
      return CONTROLLER_COLOR;
    case PARAM_TYPE_FILE:
      return CONTROLLER_FILE;
    default:
      return CONTROLLER_NONE;
  }
}

class ProjectBuilderC : private ImportInterfaceC {
 public:
  ProjectBuilderC(ClassRegistryC& registry, fs::path folder)
      : registry_(registry), folder_(std::move(folder)) {}

  std::vector<std::uint8_t> build(const Json& project) {
    object_at(project, "$");
    if (member(project, "default_device") != nullptr && member(project, "devices") != nullptr) {
      build_dump_form(project);
    } else {
      build_short_form(project);
    }
    return finish();
  }

 private:
  // ---- the dump form ----

  void build_dump_form(const Json& project) {
    read_creator(project);
    if (const Json* host_state = member(project, "host_state"); host_state != nullptr && !host_state->is_null()) {
      const std::string path = "$.host_state";
      object_at(*host_state, path);
      StoredRecordC record;
      record.version = hex_at(required(*host_state, "version", path), path + ".version");
      const std::string stored_path = path + ".stored";
      if (!decode_base64(text_at(required(*host_state, "stored", path), stored_path), record.data)) {
        fail(stored_path, "expected base64 text");
      }
      document_.set_host_state(std::move(record));
    }
    document_.set_music_file_name(stored_text(required(project, "music", "$"), "$.music"));
    const Json& devices = array_at(project["devices"], "$.devices");
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const std::string path = item_path("$.devices", i);
      const Json& entry = object_at(devices[i], path);
      ModulePtr<DeviceObjectC> device =
          restore_object<DeviceObjectC>(entry, path, CLASS_TYPE_DEVICE, "a device");
      document_.get_device_list()->add_device(device.release());
    }
    const Json& files = array_at(required(project, "files", "$"), "$.files");
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string path = item_path("$.files", i);
      const Json& entry = object_at(files[i], path);
      FileHandleC* handle = nullptr;
      if (const Json* folder = member(entry, "folder")) {
        handle = document_.get_file_list()->add_folder(
            stored_text(*folder, member_path(path, "folder")).c_str(), 0);
      } else {
        handle = add_importer(
            restore_object<ImportableBaseC>(entry, path, CLASS_TYPE_IMPORTER, "an importer"), path);
      }
      if (handle == nullptr) {
        fail(path, "the file could not be added");
      }
      if (const Json* parent = member(entry, "parent")) {
        handle->set_parent(int32_at(*parent, member_path(path, "parent")));
      }
      stored_file_flags_.push_back(std::nullopt);
      if (const Json* flags = member(entry, "flags")) {
        // Bit 0 tells a folder record from a file record: it has to say what the entry is.
        const u32 value = uint32_at(*flags, member_path(path, "flags"));
        const bool folder = member(entry, "folder") != nullptr;
        if (((value & FILE_RECORD_FOLDER) != 0) != folder) {
          fail(member_path(path, "flags"), folder ? "expected bit 0 set, as a folder's flags have it"
                                                  : "expected bit 0 clear, as a file's flags have it");
        }
        stored_file_flags_.back() = value;
      }
    }
    apply_patches();
    file_index_ = std::make_unique<FileIndexC>(document_.get_file_list());
    read_dump_scene(*document_.get_scene(), required(project, "scene", "$"), "$.scene");
  }

  // Creates the object the entry's class names and restores it from "stored". The
  // returned owner is the object's only one until the caller hands it on, so a failure
  // anywhere releases it once.
  template <typename Restored>
  ModulePtr<Restored> restore_object(const Json& entry, const std::string& path, std::int32_t kind,
                                     const char* what) {
    const ClassIdentifierC id = class_id_at(required(entry, "class", path), member_path(path, "class"));
    PluginClass::ClassDescC* desc = registry_.find_classdesc(id);
    if (desc == nullptr || !kind_matches(desc->get_class_type(), kind)) {
      fail(member_path(path, "class"), std::string("expected the identifier of a loaded class of ") + what);
    }
    ModulePtr<Restored> object(static_cast<Restored*>(registry_.create_instance(id)));
    if (object == nullptr) {
      fail(member_path(path, "class"), "the class did not create an object");
    }
    const std::string stored_path = member_path(path, "stored");
    const Json& stored = required(entry, "stored", path);
    std::vector<std::uint8_t> bytes;
    if (!decode_base64(text_at(stored, stored_path), bytes)) {
      fail(stored_path, "expected base64 text");
    }
    load_stored(object.get(), bytes, stored_path);
    return object;
  }

  // The file list takes the importer only when it made a handle for it.
  FileHandleC* add_importer(ModulePtr<ImportableBaseC> importer, const std::string& path) {
    FileHandleC* handle = document_.get_file_list()->add_file(importer.get(), 0);
    if (handle == nullptr) {
      fail(path, "the file could not be added");
    }
    importer.release();
    return handle;
  }

  static bool kind_matches(std::int32_t type, std::int32_t wanted) {
    if (wanted == CLASS_TYPE_IMPORTER) {
      return type == CLASS_TYPE_IMPORTER || type == CLASS_TYPE_SCENE ||
             type == CLASS_TYPE_SCENE_TO_IMAGE;
    }
    return type == wanted;
  }

  // Wraps the bytes in one chunk of a memory document and lets the object read it.
  template <typename Storable>
  void load_stored(Storable* object, const std::vector<std::uint8_t>& bytes,
                   const std::string& path) {
    MemoryChunkSaverC wrapper;
    wrapper.open(nullptr, kDocumentMagic, kDocumentMagicLength);
    wrapper.begin_chunk(1, 1);
    wrapper.write(bytes.data(), static_cast<u32>(bytes.size()));
    wrapper.end_chunk();
    if (wrapper.close() != CHUNK_OK) {
      fail(path, "the stored bytes are too large");
    }
    const std::vector<std::uint8_t>& block = wrapper.get_bytes();
    MemoryChunkLoaderC loader(&registry_);
    u32 result = loader.open_memory(block.data(), static_cast<u32>(block.size()), kDocumentMagic,
                                    kDocumentMagicLength);
    if (result == CHUNK_OK) {
      result = loader.open_chunk();
    }
    if (result == CHUNK_OK) {
      result = object->load(&loader);
    }
    if (result != CHUNK_OK || loader.get_error_count() > 0) {
      fail(path, "the stored bytes do not load (result " + std::to_string(result) + ")" +
                     (loader.get_error_count() > 0 ? std::string(": ") + loader.get_error(0) : ""));
    }
    for (u32 i = 0; i < loader.get_file_handle_patch_count(); ++i) {
      patches_.push_back({loader.get_file_handle_patch_location(i),
                          loader.get_file_handle_patch_index(i), path});
    }
    loader.close();
  }

  void read_dump_scene(SceneC& scene, const Json& value, const std::string& path) {
    object_at(value, path);
    scene.set_name(stored_text(required(value, "name", path), member_path(path, "name")).c_str());
    // One at a time, in the text's order, so a mistake names the first wrong member.
    const std::int32_t width = int32_member(value, "layout_width", path);
    const std::int32_t height = int32_member(value, "layout_height", path);
    scene.set_layout_size(width, height);
    scene.set_length(int32_member(value, "length", path));
    const std::int32_t beats_per_minute = int32_member(value, "beats_per_minute", path);
    const std::int32_t subdivision = int32_member(value, "beat_subdivision", path);
    scene.set_tempo(beats_per_minute, subdivision);
    const std::int32_t setting_a = int32_member(value, "time_setting_a", path);
    const std::int32_t setting_b = int32_member(value, "time_setting_b", path);
    scene.set_time_settings(setting_a, setting_b);
    scene.set_scene_option(int32_member(value, "option", path));
    const std::vector<float> background =
        floats_at(required(value, "background", path), path + ".background", 4);
    scene.set_background_colour(background[0], background[1], background[2], background[3]);
    const Json& labels = array_at(required(value, "labels", path), path + ".labels");
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const std::string label_path = item_path(path + ".labels", i);
      object_at(labels[i], label_path);
      const std::int32_t time = int32_member(labels[i], "time", label_path);
      scene.add_label(time, stored_text(required(labels[i], "name", label_path), label_path + ".name").c_str());
    }
    const Json& layers = array_at(required(value, "layers", path), path + ".layers");
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const std::string layer_path = item_path(path + ".layers", i);
      const Json& entry = object_at(layers[i], layer_path);
      LayerC* layer = LayerC::create_new(&scene);
      scene.add_layer(layer);
      layer->set_name(stored_text(required(entry, "name", layer_path), layer_path + ".name").c_str());
      layer->set_flags(uint32_at(required(entry, "flags", layer_path), layer_path + ".flags"));
      read_dump_segment(layer->get_time_segment(), required(entry, "segment", layer_path),
                        layer_path + ".segment");
      const Json& effects = array_at(required(entry, "effects", layer_path), layer_path + ".effects");
      // add_effect puts each effect in front: add the last first.
      for (std::size_t e = effects.size(); e-- > 0;) {
        const std::string effect_path = item_path(layer_path + ".effects", e);
        const Json& effect_entry = object_at(effects[e], effect_path);
        EffectBaseC* effect =
            restore_object<EffectBaseC>(effect_entry, effect_path, CLASS_TYPE_EFFECT, "an effect")
                .release();
        layer->add_effect(effect);
        apply_patches();
        apply_dump_effect(effect, effect_entry, effect_path);
      }
    }
  }

  void read_dump_segment(TimeSegmentC* segment, const Json& value, const std::string& path) {
    if (segment == nullptr || value.is_null()) {
      return;
    }
    object_at(value, path);
    const std::int32_t offset = int32_at(required(value, "offset", path), path + ".offset");
    const Json& marks = array_at(required(value, "marks", path), path + ".marks");
    std::vector<std::int32_t> times;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      times.push_back(int32_at(marks[i], item_path(path + ".marks", i)));
    }
    set_segment(segment, offset, times, path + ".marks");
  }

  // Marks are stored relative to the offset.
  void set_segment(TimeSegmentC* segment, std::int32_t offset, const std::vector<std::int32_t>& marks,
                   const std::string& path) {
    if (marks.size() > kMaxKeys) {
      fail(path, "too many marks");
    }
    for (std::size_t i = 1; i < marks.size(); ++i) {
      if (marks[i] < marks[i - 1]) {
        fail(item_path(path, i), "expected the marks in time order");
      }
    }
    while (segment->get_key_count() > 0) {
      segment->delete_key(0);
    }
    segment->set_offset(offset);
    for (std::int32_t mark : marks) {
      segment->add_key(static_cast<std::int32_t>(static_cast<std::int64_t>(mark) + offset));
    }
  }

  // The effect was restored from its stored bytes; what the text says differently
  // (an edited name, flags, segment, value or key) is applied on top.
  void apply_dump_effect(EffectBaseC* effect, const Json& entry, const std::string& path) {
    if (const Json* name = member(entry, "name")) {
      const std::string text = stored_text(*name, path + ".name");
      if (text != effect->get_name()) {
        effect->set_name(text.c_str());
      }
    }
    if (const Json* flags = member(entry, "flags")) {
      effect->set_flags(uint32_at(*flags, path + ".flags"));
    }
    if (const Json* segment = member(entry, "segment")) {
      if (*segment != reparse(segment_now(effect->get_time_segment()))) {
        read_dump_segment(effect->get_time_segment(), *segment, path + ".segment");
      }
    }
    const Json* gizmos = member(entry, "gizmos");
    if (gizmos == nullptr) {
      return;
    }
    array_at(*gizmos, path + ".gizmos");
    for (std::size_t g = 0; g < gizmos->size(); ++g) {
      const std::string gizmo_path = item_path(path + ".gizmos", g);
      const Json& gizmo_entry = object_at((*gizmos)[g], gizmo_path);
      GizmoBaseC* gizmo = g < static_cast<std::size_t>(effect->get_gizmo_count())
                              ? effect->get_gizmo(static_cast<i32>(g))
                              : nullptr;
      if (gizmo == nullptr) {
        fail(gizmo_path, "the effect has no gizmo " + std::to_string(g));
      }
      const Json* params = member(gizmo_entry, "params");
      if (params == nullptr) {
        continue;
      }
      array_at(*params, gizmo_path + ".params");
      for (std::size_t p = 0; p < params->size(); ++p) {
        const std::string param_path = item_path(gizmo_path + ".params", p);
        const Json& param_entry = object_at((*params)[p], param_path);
        ParameterBaseC* parameter = p < static_cast<std::size_t>(gizmo->get_parameter_count())
                                        ? gizmo->get_parameter(static_cast<i32>(p))
                                        : nullptr;
        if (parameter == nullptr) {
          fail(param_path, "the gizmo has no parameter " + std::to_string(p));
        }
        apply_dump_parameter(parameter, param_entry, param_path);
      }
    }
  }

  static Json reparse(const JsonValueC& value) { return Json::parse(value.to_json()); }

  static JsonValueC segment_now(TimeSegmentC* segment) {
    if (segment == nullptr) {
      return nullptr;
    }
    JsonValueC json = JsonValueC::object();
    json.set("offset", segment->get_offset());
    JsonValueC marks = JsonValueC::array();
    for (i32 i = 0; i < segment->get_key_count(); ++i) {
      marks.push(segment->get_key(i)->get_time());
    }
    json.set("marks", std::move(marks));
    return json;
  }

  void apply_dump_parameter(ParameterBaseC* parameter, const Json& entry, const std::string& path) {
    const Json* name = member(entry, "name");
    if (name != nullptr && stored_text(*name, path + ".name") != parameter->get_name()) {
      fail(path + ".name", std::string("expected \"") + parameter->get_name() +
                               "\": parameters are matched by position");
    }
    if (const Json* value = member(entry, "value")) {
      const bool animated = parameter->is_animated();
      parameter->remove_flags(PARAM_FLAG_ANIMATED);
      const Json now = reparse(parameter_value(parameter, 0, *file_index_));
      if (*value != now) {
        set_value(parameter, *value, path + ".value", true);
      }
      if (animated) {
        parameter->add_flags(PARAM_FLAG_ANIMATED);
      }
    }
    if (const Json* controller = member(entry, "controller")) {
      ControllerC* current = parameter->get_controller();
      if (current == nullptr || *controller != reparse(controller_now(current))) {
        set_dump_controller(parameter, *controller, path + ".controller");
      }
    }
    if (const Json* flags = member(entry, "flags")) {
      parameter->set_flags(uint32_at(*flags, path + ".flags"));
    }
  }

  JsonValueC controller_now(ControllerC* controller) {
    // The dump's own rendering, so an unchanged controller compares equal.
    JsonValueC json = JsonValueC::object();
    json.set("type", controller->get_type());
    json.set("channels", controller->get_channel_count());
    json.set("before", controller->get_before_mode());
    json.set("after", controller->get_after_mode());
    JsonValueC keys = JsonValueC::array();
    for (i32 i = 0; i < controller->get_key_count(); ++i) {
      KeyC* key = controller->get_key(i);
      JsonValueC item = JsonValueC::object();
      item.set("time", key->get_time());
      item.set("flags", key->get_flags());
      if (auto* value_key = dynamic_cast<ValueKeyC*>(key)) {
        float values[ValueKeyC::MAX_CHANNELS] = {};
        value_key->get_value(values);
        const int channels = std::max(1, static_cast<int>(controller->get_channel_count()));
        if (channels == 1) {
          item.set("value", values[0]);
        } else {
          JsonValueC list = JsonValueC::array();
          for (int c = 0; c < channels; ++c) {
            list.push(values[c]);
          }
          item.set("value", std::move(list));
        }
        item.set("tension", value_key->get_tension());
        item.set("continuity", value_key->get_continuity());
        item.set("bias", value_key->get_bias());
        item.set("ease_in", value_key->get_ease_in());
        item.set("ease_out", value_key->get_ease_out());
      } else if (auto* file_key = dynamic_cast<FileKeyC*>(key)) {
        item.set("file", file_index_->reference(file_key->get_file()));
        item.set("time_offset", file_key->get_time_offset());
        item.set("time_scale", file_key->get_time_scale());
      }
      keys.push(std::move(item));
    }
    json.set("keys", std::move(keys));
    return json;
  }

  void set_dump_controller(ParameterBaseC* parameter, const Json& value, const std::string& path) {
    object_at(value, path);
    ControllerC* controller = ensure_controller(parameter, path);
    controller->set_before_mode(int32_at(required(value, "before", path), path + ".before"));
    controller->set_after_mode(int32_at(required(value, "after", path), path + ".after"));
    const Json& keys = array_at(required(value, "keys", path), path + ".keys");
    clear_keys(controller);
    std::int64_t previous = INT64_MIN;
    for (std::size_t i = 0; i < keys.size() && i < kMaxKeys; ++i) {
      const std::string key_path = item_path(path + ".keys", i);
      const Json& entry = object_at(keys[i], key_path);
      const std::int32_t time = int32_at(required(entry, "time", key_path), key_path + ".time");
      if (time <= previous) {
        fail(key_path + ".time", "expected the keys in increasing time order");
      }
      previous = time;
      KeyC* key = controller->add_key(time);
      if (auto* value_key = dynamic_cast<ValueKeyC*>(key)) {
        const auto values = floats_at(required(entry, "value", key_path), key_path + ".value",
                                      static_cast<std::size_t>(std::max(1, controller->get_channel_count())));
        value_key->set_value(values.data());
        value_key->set_tension(float_at(required(entry, "tension", key_path), key_path + ".tension"));
        value_key->set_continuity(float_at(required(entry, "continuity", key_path), key_path + ".continuity"));
        value_key->set_bias(float_at(required(entry, "bias", key_path), key_path + ".bias"));
        value_key->set_ease_in(float_at(required(entry, "ease_in", key_path), key_path + ".ease_in"));
        value_key->set_ease_out(float_at(required(entry, "ease_out", key_path), key_path + ".ease_out"));
      } else if (auto* file_key = dynamic_cast<FileKeyC*>(key)) {
        file_key->set_file(file_at(required(entry, "file", key_path), key_path + ".file"));
        file_key->set_time_offset(int32_at(required(entry, "time_offset", key_path), key_path + ".time_offset"));
        file_key->set_time_scale(float_at(required(entry, "time_scale", key_path), key_path + ".time_scale"));
      }
      if (key != nullptr) {
        key->set_flags(uint32_at(required(entry, "flags", key_path), key_path + ".flags"));
      }
    }
    controller->update_tangents();
  }

  // ---- the short form ----

  void build_short_form(const Json& project) {
    check_keys(project, "$", {"name", "size", "length", "tempo", "background", "music", "creator",
                              "labels", "files", "layers"});
    auto* device = static_cast<DeviceObjectC*>(registry_.create_instance(kDefaultDeviceClass));
    if (device == nullptr) {
      fail("$", "the OpenGL device driver class is not loaded");
    }
    document_.get_device_list()->add_device(device);
    if (const Json* music = member(project, "music")) {
      document_.set_music_file_name(stored_text(*music, "$.music"));
      note_music(document_.get_music_file_name());
    }
    read_creator(project);
    // The scene's settings first: the files' nested scenes and every time need them.
    read_short_settings(*document_.get_scene(), project, "$");
    short_files_ = member(project, "files");
    if (short_files_ != nullptr) {
      array_at(*short_files_, "$.files");
      note_duplicate_names(*short_files_);
      for (std::size_t i = 0; i < short_files_->size(); ++i) {
        short_file(i);
      }
    }
    read_short_layers(*document_.get_scene(), project, "$");
  }

  // The music is looked for by its file name beside the document that names it (korv
  // render), or in the folder the player runs in: the project's folder is that place.
  void note_music(const std::string& name) {
    const std::size_t separator = name.find_last_of("/\\");
    const std::string bare = separator == std::string::npos ? name : name.substr(separator + 1);
    if (bare.empty()) {
      return;
    }
    std::error_code error;
    if (bare == "." || bare == ".." || !fs::is_regular_file(folder_ / bare, error)) {
      warnings_.push_back("$.music: no file " + quoted(bare) + " beside the project");
    }
  }

  // Files are referred to by name and the first of a name is taken.
  void note_duplicate_names(const Json& files) {
    std::map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const Json* name = files[i].is_object() ? member(files[i], "name") : nullptr;
      if (name == nullptr || !name->is_string()) {
        continue;
      }
      const auto [found, added] = first.emplace(name->get<std::string>(), i);
      if (!added) {
        warnings_.push_back(item_path("$.files", i) + ".name: " + quoted(found->first) + " is also the name of " +
                            item_path("$.files", found->second) + ", which is the one used");
      }
    }
  }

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
      for (const auto& item : labels->items()) {
        scene.add_label(time_at(item.value(), path + ".labels." + item.key()), item.key().c_str());
      }
      scene.sort_labels();
    }
    scene_stack_.pop_back();
  }

  std::vector<float> colour_at(const Json& value, const std::string& path) {
    expect(value.is_array() && (value.size() == 3 || value.size() == 4), value, path,
           "a colour [r, g, b] or [r, g, b, a]");
    std::vector<float> colour = floats_at(value, path, value.size());
    if (colour.size() == 3) {
      colour.push_back(1.0f);
    }
    return colour;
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
    check_keys(entry, path, {"name", "path", "class", "scene", "image_of", "folder"});
    FileHandleC* handle = nullptr;
    if (const Json* folder = member(entry, "folder")) {
      handle = document_.get_file_list()->add_folder(stored_text(*folder, path + ".folder").c_str(), 0);
    } else if (const Json* scene = member(entry, "scene")) {
      handle = nested_scene_file(*scene, path + ".scene");
    } else if (const Json* source = member(entry, "image_of")) {
      const std::string source_path = path + ".image_of";
      FileHandleC* scene_file = named_file(text_at(*source, source_path), source_path);
      if (!is_scene_file(scene_file)) {
        warnings_.push_back(source_path + ": " + quoted(source->get<std::string>()) + " is " +
                            file_description(scene_file) + ", not a scene: the image shows nothing");
      }
      ModulePtr<SceneToImageImporterC> importer(static_cast<SceneToImageImporterC*>(
          create_class(kSceneToImageImporterClassName, CLASS_TYPE_SCENE_TO_IMAGE, path)));
      importer->set_scene_file(scene_file);
      handle = document_.get_file_list()->add_file(importer.release(), 0);
    } else {
      const std::string file_path = path + ".path";
      handle = import_file(text_at(required(entry, "path", path), file_path),
                           member(entry, "class"), file_path, path + ".class");
    }
    if (handle == nullptr) {
      fail(path, "the file could not be added");
    }
    short_handles_[index] = handle;
    return handle;
  }

  bool is_scene_file(FileHandleC* handle) {
    ImportableBaseC* importer = handle != nullptr ? handle->get_importable() : nullptr;
    PluginClass::ClassDescC* desc = importer != nullptr ? registry_.find_classdesc(importer->get_class_id()) : nullptr;
    return desc != nullptr && desc->get_class_type() == CLASS_TYPE_SCENE;
  }

  FileHandleC* nested_scene_file(const Json& value, const std::string& path) {
    if (scene_stack_.size() >= kMaxSceneDepth) {
      fail(path, "scenes nested too deeply");
    }
    object_at(value, path);
    check_keys(value, path, {"name", "size", "length", "tempo", "background", "labels", "layers"});
    ModulePtr<SceneImporterC> importer(
        static_cast<SceneImporterC*>(create_class(kSceneImporterClassName, CLASS_TYPE_SCENE, path)));
    SceneC& scene = *importer->get_scene();
    read_short_settings(scene, value, path);
    // The layers may use files listed after this one; they are made on demand.
    FileHandleC* handle = document_.get_file_list()->add_file(importer.release(), 0);
    read_short_layers(scene, value, path);
    return handle;
  }

  ModuleObjectC* create_class(const std::string& name, std::int32_t kind, const std::string& path) {
    PluginClass::ClassDescC* desc = find_class(name, kind);
    if (desc == nullptr) {
      fail(path, "no loaded class \"" + name + "\"" + name_choices(trimmed(name), class_names(kind), "there are"));
    }
    ModuleObjectC* object = registry_.create_instance(desc->get_class_id());
    if (object == nullptr) {
      fail(path, "the class \"" + name + "\" did not create an object");
    }
    return object;
  }

  // By class name, or by identifier written "0x0b492400:0x52474f00".
  PluginClass::ClassDescC* find_class(const std::string& name, std::int32_t kind) {
    for (std::int32_t i = 0; i < registry_.get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry_.get_classdesc_at(static_cast<u32>(i));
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
    for (std::int32_t i = 0; i < registry_.get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry_.get_classdesc_at(static_cast<u32>(i));
      if (desc != nullptr && kind_matches(desc->get_class_type(), kind)) {
        names.push_back(trimmed(desc->get_class_name()));
      }
    }
    return names;
  }

  // The importer is the named class, or the first loaded one whose extension matches.
  FileHandleC* import_file(const std::string& relative, const Json* class_name,
                           const std::string& path, const std::string& class_path) {
    // Paths stay inside the project's folder (see texture_lookup.h).
    const std::optional<fs::path> found = find_project_file(relative, folder_);
    // A watch looks at the place the name gives inside the folder, so a file put there later is seen.
    const fs::path written = (folder_ / relative).lexically_normal();
    if (const fs::path inside = written.lexically_relative(folder_.lexically_normal());
        !inside.empty() && *inside.begin() != "..") {
      inputs_.push_back(written.string());
    }
    if (!found) {
      fail(path, "no file " + korv::printable_text(relative) +
                     " in the project's folder (a path outside it is looked for there by its file name)");
    }
    const fs::path full = *found;
    if (full != written) {
      inputs_.push_back(full.string());
    }
    std::error_code error;
    if (!fs::is_regular_file(full, error)) {
      fail(path, "no file " + korv::printable_text(full.string()));
    }
    if (FileHandleC* existing = find_imported(full)) {
      return existing;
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
      candidates = importers_for(full);
      if (candidates.empty()) {
        fail(path, "no loaded importer reads ." + extension_of(full) + " files");
      }
    }
    return import_with(candidates, full, path);
  }

  static std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  }
  static std::string trimmed(const char* text) { return trimmed(std::string(text != nullptr ? text : "")); }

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
    for (std::int32_t i = 0; i < registry_.get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry_.get_classdesc_at(static_cast<u32>(i));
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

  FileHandleC* import_with(const std::vector<PluginClass::ClassDescC*>& candidates,
                           const fs::path& full, const std::string& path) {
    std::string reason;
    for (PluginClass::ClassDescC* desc : candidates) {
      ModulePtr<ImportableBaseC> importer(
          static_cast<ImportableBaseC*>(registry_.create_instance(desc->get_class_id())));
      if (importer == nullptr) {
        continue;
      }
      importing_.push_back(full);
      load_failure_.clear();
      const std::size_t textures_failed = missing_textures_.size();
      const bool loaded = importer->load_file(stored_file_name(full).c_str(), this);
      importing_.pop_back();
      if (loaded && missing_textures_.size() > textures_failed) {
        fail(path, korv::printable_text(full.string()) + ": " + missing_textures_[textures_failed]);
      }
      if (loaded) {
        FileHandleC* handle = document_.get_file_list()->add_file(importer.release(), 0);
        imported_.emplace_back(full, handle);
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
    for (const auto& [file, handle] : imported_) {
      if (file == full) {
        return handle;
      }
    }
    return nullptr;
  }

  // A file of the short form's list by its name, or by its path as written.
  FileHandleC* named_file(const std::string& name, const std::string& path) {
    if (short_files_ != nullptr) {
      for (std::size_t i = 0; i < short_files_->size(); ++i) {
        const Json& entry = (*short_files_)[i];
        if (!entry.is_object()) {
          continue;
        }
        const Json* entry_name = member(entry, "name");
        const Json* entry_path = member(entry, "path");
        if ((entry_name != nullptr && entry_name->is_string() && *entry_name == name) ||
            (entry_path != nullptr && entry_path->is_string() && *entry_path == name)) {
          if (resolving_.count(i) != 0) {
            fail(path, "the file \"" + name + "\" refers to itself");
          }
          resolving_.insert(i);
          FileHandleC* handle = short_file(i);
          resolving_.erase(i);
          return handle;
        }
      }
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
      inputs_.push_back((scene_folder / written).lexically_normal().string());
    }
    inputs_.push_back((scene_folder / written_file_name(requested)).lexically_normal().string());
    std::vector<fs::path> tries;
    if (std::optional<fs::path> found = find_texture(requested, {scene_folder, folder_})) {
      tries.push_back(*found);
    }
    if (short_files_ != nullptr) {
      for (const Json& entry : *short_files_) {
        const Json* entry_path = entry.is_object() ? member(entry, "path") : nullptr;
        if (entry_path != nullptr && entry_path->is_string() &&
            written_file_name(entry_path->get<std::string>()) == written_file_name(requested)) {
          if (std::optional<fs::path> listed = find_project_file(entry_path->get<std::string>(), folder_)) {
            tries.push_back(*listed);
          }
        }
      }
    }
    for (const fs::path& candidate : tries) {
      inputs_.push_back(candidate.string());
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
            static_cast<ImportableBaseC*>(registry_.create_instance(desc->get_class_id())));
        load_failure_.clear();
        if (importer != nullptr && importer->load_file(stored_file_name(candidate).c_str(), this)) {
          FileHandleC* handle = document_.get_file_list()->add_file(importer.release(), 0);
          imported_.emplace_back(candidate, handle);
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
    warnings_.push_back(korv::printable_text(importing_.back().string()) + ": texture " +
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
      check_keys(entry, layer_path, {"name", "from", "to", "effects"});
      LayerC* layer = LayerC::create_new(&scene);
      scene.add_layer(layer);
      if (const Json* name = member(entry, "name")) {
        layer->set_name(stored_text(*name, layer_path + ".name").c_str());
      }
      const std::int32_t from = member(entry, "from") != nullptr ? time_at(entry["from"], layer_path + ".from") : 0;
      const std::int32_t to = member(entry, "to") != nullptr ? time_at(entry["to"], layer_path + ".to")
                                                             : scene.get_length();
      short_segment(layer->get_time_segment(), from, to, layer_path);
      const Json* effects = member(entry, "effects");
      if (effects == nullptr) {
        continue;
      }
      array_at(*effects, layer_path + ".effects");
      for (std::size_t e = effects->size(); e-- > 0;) {
        const std::string effect_path = item_path(layer_path + ".effects", e);
        layer->add_effect(short_effect((*effects)[e], effect_path, to - from));
      }
    }
    scene_stack_.pop_back();
  }

  void short_segment(TimeSegmentC* segment, std::int32_t from, std::int32_t to, const std::string& path) {
    if (to <= from) {
      fail(path + ".to", "expected a time after \"from\"");
    }
    set_segment(segment, from, {0, to - from}, path);
  }

  // Effect times are relative to the layer's start; key times to the effect's start.
  EffectBaseC* short_effect(const Json& entry, const std::string& path, std::int32_t layer_length) {
    object_at(entry, path);
    check_keys(entry, path, {"class", "name", "from", "to", "params"});
    ModulePtr<EffectBaseC> effect(static_cast<EffectBaseC*>(
        create_class(text_at(required(entry, "class", path), path + ".class"), CLASS_TYPE_EFFECT,
                     path + ".class")));
    if (const Json* name = member(entry, "name")) {
      effect->set_name(stored_text(*name, path + ".name").c_str());
    }
    const std::int32_t from = member(entry, "from") != nullptr ? time_at(entry["from"], path + ".from") : 0;
    const std::int32_t to = member(entry, "to") != nullptr ? time_at(entry["to"], path + ".to") : layer_length;
    short_segment(effect->get_time_segment(), from, to, path);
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
    note_missing_camera(effect.get(), path);
    note_nodes_without_material(effect.get(), path);
    return effect.release();
  }

  // Mesh nodes without a material are drawn in none of a 3D scene effect's modes.
  void note_nodes_without_material(EffectBaseC* effect, const std::string& path) {
    for (i32 g = 0; g < effect->get_gizmo_count(); ++g) {
      GizmoBaseC* gizmo = effect->get_gizmo(g);
      for (i32 p = 0; gizmo != nullptr && p < gizmo->get_parameter_count(); ++p) {
        auto* file = dynamic_cast<FileParamC*>(gizmo->get_parameter(p));
        FileHandleC* handle = file != nullptr ? file->get_file(0) : nullptr;
        const std::vector<std::string> nodes =
            nodes_without_material(registry_, handle != nullptr ? handle->get_importable() : nullptr);
        if (nodes.empty()) {
          continue;
        }
        std::string mode;
        if (auto* mode_param = dynamic_cast<IntParamC*>(parameter_named(gizmo, "Mode"))) {
          i32 value = 0;
          mode_param->get_val(0, &value);
          mode = " (here " + std::to_string(value);
          for (i32 i = 0; i < mode_param->get_label_count(); ++i) {
            if (mode_param->get_label_value(i) == value) {
              mode += std::string(" ") + quoted(mode_param->get_label_name(i));
            }
          }
          mode += ")";
        }
        constexpr std::size_t kNamesShown = 5;
        std::string names;
        for (std::size_t i = 0; i < nodes.size() && i < kNamesShown; ++i) {
          names += std::string(i == 0 ? "" : ", ") + quoted(nodes[i]);
        }
        if (nodes.size() > kNamesShown) {
          names += " and " + std::to_string(nodes.size() - kNamesShown) + " more";
        }
        warnings_.push_back(path + ": " + std::to_string(nodes.size()) + " node" + (nodes.size() == 1 ? "" : "s") +
                            " of " + file_description(handle) + " without a material, which every drawing mode" +
                            mode + " needs, will not be drawn: " + names);
      }
    }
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

  static ParameterBaseC* parameter_named(GizmoBaseC* gizmo, const std::string& name) {
    for (i32 i = 0; i < gizmo->get_parameter_count(); ++i) {
      ParameterBaseC* parameter = gizmo->get_parameter(i);
      if (parameter != nullptr && name == parameter->get_name()) {
        return parameter;
      }
    }
    return nullptr;
  }

  // A scene effect chooses its camera with an int parameter "Camera" whose labels name
  // the cameras of the file beside it; with a file and no label, there is no camera to
  // draw the scene through.
  void note_missing_camera(EffectBaseC* effect, const std::string& path) {
    for (i32 g = 0; g < effect->get_gizmo_count(); ++g) {
      GizmoBaseC* gizmo = effect->get_gizmo(g);
      auto* camera = gizmo != nullptr ? dynamic_cast<IntParamC*>(parameter_named(gizmo, "Camera")) : nullptr;
      if (camera == nullptr || camera->get_label_count() > 0) {
        continue;
      }
      for (i32 p = 0; p < gizmo->get_parameter_count(); ++p) {
        auto* file = dynamic_cast<FileParamC*>(gizmo->get_parameter(p));
        FileHandleC* handle = file != nullptr ? file->get_file(0) : nullptr;
        if (handle != nullptr) {
          warnings_.push_back(path + ": the scene " + file_description(handle) + " has no camera: the " +
                              trimmed(effect->get_class_name()) + " draws nothing of it");
          return;
        }
      }
    }
  }

  // "scene.wzr (WZR 3D Scene)", or "a Scene file" for one read from no file.
  static std::string file_description(FileHandleC* handle) {
    ImportableBaseC* importer = handle->get_importable();
    if (importer == nullptr) {
      return "folder " + quoted(handle->get_name());
    }
    const char* name = importer->get_filename();
    const std::string class_name = trimmed(importer->get_class_name());
    if (name == nullptr || *name == '\0') {
      return "a " + class_name + " file";
    }
    return korv::printable_text(name) + " (" + class_name + ")";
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

  // A value, or {"keys": [[time, value, "linear"|"smooth"|"hold"], ...], "before", "after"}.
  void short_parameter(ParameterBaseC* parameter, const Json& value, const std::string& path) {
    if (!value.is_object()) {
      parameter->remove_flags(PARAM_FLAG_ANIMATED);
      set_value(parameter, value, path, false);
      if (parameter->get_type() != PARAM_TYPE_TEXT && parameter->get_type() != PARAM_TYPE_FILE) {
        note_value(parameter, key_values(parameter, value, path, channels_of(parameter->get_type())), path,
                   "becomes");
      }
      return;
    }
    check_keys(value, path, {"keys", "before", "after"});
    if (controller_type_of(parameter->get_type()) == CONTROLLER_NONE ||
        parameter->get_type() == PARAM_TYPE_FILE) {
      fail(path, std::string("the ") + parameter_type_name(parameter->get_type()) +
                     " parameter cannot have keys here");
    }
    ControllerC* controller = ensure_controller(parameter, path);
    controller->set_before_mode(range_mode(member(value, "before"), path + ".before"));
    controller->set_after_mode(range_mode(member(value, "after"), path + ".after"));
    const Json& keys = array_at(required(value, "keys", path), path + ".keys");
    if (keys.empty() || keys.size() > kMaxKeys) {
      fail(path + ".keys", "expected at least one key");
    }
    clear_keys(controller);
    const std::size_t channels = channels_of(parameter->get_type());
    std::int64_t previous = INT64_MIN;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string key_path = item_path(path + ".keys", i);
      const Json& key = keys[i];
      expect(key.is_array() && (key.size() == 2 || key.size() == 3), key, key_path,
             "a key [time, value] or [time, value, \"linear\"|\"smooth\"|\"hold\"]");
      const std::int32_t time = time_at(key[0], key_path + "[0]");
      if (time <= previous) {
        fail(key_path + "[0]", "expected the keys in increasing time order");
      }
      previous = time;
      std::vector<float> values = key_values(parameter, key[1], key_path + "[1]", channels);
      note_value(parameter, values, key_path + "[1]", "reads as");
      u32 flags = parameter->get_type() == PARAM_TYPE_INT ? KEY_HOLD : KEY_SMOOTH;
      if (key.size() == 3) {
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
      auto* value_key = dynamic_cast<ValueKeyC*>(controller->add_key(time));
      if (value_key == nullptr) {
        fail(key_path, "the key could not be made");
      }
      value_key->set_value(values.data());
      value_key->set_flags(flags);
    }
    controller->update_tangents();
    parameter->add_flags(PARAM_FLAG_ANIMATED);
  }

  // What will not be used as written: a value outside the parameter's range (clamped
  // when set or read) and a number that none of an int parameter's labels names.
  void note_value(ParameterBaseC* parameter, const std::vector<float>& given, const std::string& path,
                  const char* becomes) {
    float min[4] = {};
    float max[4] = {};
    const bool ranged = parameter->get_min_max(min, max);
    if (given.empty() || given.size() > 4) {
      return;
    }
    std::vector<float> clamped = given;
    for (std::size_t i = 0; ranged && i < clamped.size(); ++i) {
      clamped[i] = std::min(std::max(clamped[i], min[i]), max[i]);
    }
    const std::size_t count = given.size();
    std::string note;
    if (clamped != given) {
      const bool colour = parameter->get_type() == PARAM_TYPE_COLOR;
      note = numbers_text(given.data(), count) + " is outside the range " +
             (colour ? std::string("0 to 1") : numbers_text(min, count) + " to " + numbers_text(max, count)) +
             ": it " + becomes + " " + numbers_text(clamped.data(), count);
    }
    auto* integer = dynamic_cast<IntParamC*>(parameter);
    if (integer != nullptr && integer->get_label_count() > 0) {
      const auto number = static_cast<i32>(clamped[0]);
      std::string labels;
      bool labelled = false;
      for (i32 i = 0; i < integer->get_label_count(); ++i) {
        labelled = labelled || integer->get_label_value(i) == number;
        labels += std::string(labels.empty() ? "" : ", ") + std::to_string(integer->get_label_value(i)) + " " +
                  quoted(integer->get_label_name(i));
      }
      if (!labelled) {
        note += (note.empty() ? std::to_string(number) + " is" : ", which is") + " not one of the labels of " +
                quoted(parameter->get_name()) + " (" + labels + ")";
      }
    }
    if (!note.empty()) {
      warnings_.push_back(path + ": " + note);
    }
  }

  // Numbers as the dump writes them: one, or a list.
  static std::string numbers_text(const float* values, std::size_t count) {
    JsonValueC json = JsonValueC::array();
    for (std::size_t i = 0; i < count; ++i) {
      json.push(values[i]);
    }
    std::string text = (count == 1 ? JsonValueC(values[0]) : json).to_json();
    while (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
    return text;
  }

  std::vector<float> key_values(ParameterBaseC* parameter, const Json& value, const std::string& path,
                                std::size_t channels) {
    if (parameter->get_type() == PARAM_TYPE_INT) {
      return {static_cast<float>(int_value(parameter, value, path))};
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

  ControllerC* ensure_controller(ParameterBaseC* parameter, const std::string& path) {
    if (ControllerC* controller = parameter->get_controller()) {
      return controller;
    }
    const i32 type = controller_type_of(parameter->get_type());
    ControllerC* controller = type != CONTROLLER_NONE ? ControllerC::create_new(type) : nullptr;
    if (controller == nullptr) {
      fail(path, "the parameter cannot be animated");
    }
    parameter->set_controller(controller);
    return controller;
  }

  static void clear_keys(ControllerC* controller) {
    while (controller->get_key_count() > 0) {
      controller->delete_key(0);
    }
  }

  // An int is a number or, for a parameter with labels, one of their names; a name
  // that differs only in letter case from exactly one label is that label.
  static i32 int_value(ParameterBaseC* parameter, const Json& value, const std::string& path) {
    auto* integer = dynamic_cast<IntParamC*>(parameter);
    if (value.is_string() && integer != nullptr && integer->get_label_count() > 0) {
      const std::string text = value.get<std::string>();
      std::vector<std::string> names;
      std::vector<i32> likely;
      for (i32 i = 0; i < integer->get_label_count(); ++i) {
        const std::string name = integer->get_label_name(i);
        if (text == name) {
          return integer->get_label_value(i);
        }
        if (same_ignoring_case(text, name)) {
          likely.push_back(integer->get_label_value(i));
        }
        names.push_back(name);
      }
      if (likely.size() == 1) {
        return likely.front();
      }
      std::string quoted;
      for (const std::string& name : names) {
        quoted += std::string(quoted.empty() ? "" : ", ") + "\"" + name + "\"";
      }
      fail(path, "expected a whole number or one of " + quoted + likely_names(text, names));
    }
    return int32_at(value, path);
  }

  // Sets the parameter's own value; dump is true for the dump form's file indexes.
  void set_value(ParameterBaseC* parameter, const Json& value, const std::string& path, bool dump) {
    switch (parameter->get_type()) {
      case PARAM_TYPE_INT:
        if (auto* p = dynamic_cast<IntParamC*>(parameter)) {
          const i32 number = int_value(parameter, value, path);
          p->set_val(0, &number);
          return;
        }
        break;
      case PARAM_TYPE_FLOAT:
        if (auto* p = dynamic_cast<FloatParamC*>(parameter)) {
          p->set_val(0, float_at(value, path));
          return;
        }
        break;
      case PARAM_TYPE_VECTOR2:
        if (auto* p = dynamic_cast<Vector2ParamC*>(parameter)) {
          const auto v = floats_at(value, path, 2);
          p->set_val(0, Vector2C(v[0], v[1]));
          return;
        }
        break;
      case PARAM_TYPE_VECTOR3:
        if (auto* p = dynamic_cast<Vector3ParamC*>(parameter)) {
          const auto v = floats_at(value, path, 3);
          p->set_val(0, Vector3C(v[0], v[1], v[2]));
          return;
        }
        break;
      case PARAM_TYPE_COLOR:
        if (auto* p = dynamic_cast<ColorParamC*>(parameter)) {
          const auto v = dump ? floats_at(value, path, 4) : colour_at(value, path);
          p->set_val(0, ColorC(v[0], v[1], v[2], v[3]));
          return;
        }
        break;
      case PARAM_TYPE_TEXT:
        if (auto* p = dynamic_cast<TextParamC*>(parameter)) {
          p->set_val(0, stored_text(value, path).c_str());
          return;
        }
        break;
      case PARAM_TYPE_FILE:
        if (auto* p = dynamic_cast<FileParamC*>(parameter)) {
          FileHandleC* file = dump ? file_at(value, path)
                                   : (value.is_null() ? nullptr : named_file(text_at(value, path), path));
          p->set_file(0, file);
          if (file != nullptr && p->get_file(0) == nullptr) {
            warnings_.push_back(path + ": " + quoted(value.get<std::string>()) + " is " +
                                file_description(file) + ", which " + quoted(parameter->get_name()) +
                                " does not take (it takes " + accepted_files(p) + "): it stays empty");
          }
          return;
        }
        break;
      default:
        break;
    }
    fail(path, "the parameter's type cannot be set");
  }

  // The loaded importer classes a file parameter's filters let through.
  std::string accepted_files(FileParamC* parameter) {
    const ClassIdentifierC class_filter = parameter->get_class_filter();
    const u32 super_filter = parameter->get_super_class_filter().get_id();
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < registry_.get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry_.get_classdesc_at(static_cast<u32>(i));
      if (desc == nullptr || !kind_matches(desc->get_class_type(), CLASS_TYPE_IMPORTER) ||
          (super_filter != 0 && desc->get_super_class_id().get_id() != super_filter) ||
          (!(class_filter == ClassIdentifierC()) && !(desc->get_class_id() == class_filter))) {
        continue;
      }
      names.push_back(trimmed(desc->get_class_name()));
    }
    return names.empty() ? "no loaded class's files" : joined(names) + " files";
  }

  // The dump form's file references: an index of the file list, or null. Resolved
  // once every file exists.
  FileHandleC* file_at(const Json& value, const std::string& path) {
    if (value.is_null()) {
      return nullptr;
    }
    const auto index = static_cast<u32>(integer_at(value, path, 0, UINT32_MAX));
    if (index >= document_.get_file_list()->get_file_count()) {
      fail(path, "expected the index of a file in $.files");
    }
    return document_.get_file_list()->get_file(index);
  }

  // ---- both forms ----

  // The creator text: ours when the text has none, no record for null.
  void read_creator(const Json& project) {
    if (const Json* creator = member(project, "creator")) {
      if (creator->is_null()) {
        document_.clear_creator();
      } else {
        document_.set_creator(stored_text(*creator, "$.creator"));
      }
    }
  }

  // File references read from stored bytes point at the document's handles.
  void apply_patches() {
    FileListC* files = document_.get_file_list();
    for (const PatchC& patch : patches_) {
      if (patch.location == nullptr || patch.index >= files->get_file_count()) {
        fail(patch.path, "the stored bytes refer to file " + std::to_string(patch.index) +
                             ", which $.files does not have");
      }
      *patch.location = files->get_file(patch.index);
    }
    patches_.clear();
  }

  std::vector<std::uint8_t> finish() {
    apply_patches();
    if (!missing_textures_.empty()) {
      fail("$.files", "a scene file's " + missing_textures_.front());
    }
    std::vector<std::uint8_t> bytes = write_document_to_memory(document_);
    if (bytes.empty()) {
      fail("$", "the document could not be written");
    }
    // What was built must load as the player loads it. The document is written once
    // more from what was loaded: saving brings some objects' state up to time 0 (scene
    // items evaluate their tracks), and the second writing is the stable form that
    // load and write give back byte for byte.
    DocumentC check;
    check.set_message_box([](const char*, const char*) {});
    const DocumentLoadReportC report =
        check.load_memory(bytes.data(), static_cast<u32>(bytes.size()), &registry_);
    if (report.result != CHUNK_OK) {
      fail("$", "the built document does not load (result " + std::to_string(report.result) + ")" +
                    (report.errors.empty() ? "" : ": " + report.errors.front()));
    }
    // The file records' flags of the dump form, which a new document would not keep.
    FileListC* checked_files = check.get_file_list();
    for (std::size_t i = 0; i < stored_file_flags_.size() && i < checked_files->get_file_count(); ++i) {
      if (stored_file_flags_[i]) {
        checked_files->get_file(static_cast<u32>(i))->set_flags(*stored_file_flags_[i]);
      }
    }
    std::vector<std::uint8_t> stable = write_document_to_memory(check);
    if (stable.empty()) {
      fail("$", "the document could not be written");
    }
    return stable;
  }

  struct PatchC {
    FileHandleC** location;
    u32 index;
    std::string path;
  };

  ClassRegistryC& registry_;
  fs::path folder_;
  DocumentC document_;
  std::vector<PatchC> patches_;
  // One per file of the dump form: the flags its record is to carry, when the text says.
  std::vector<std::optional<u32>> stored_file_flags_;
  std::unique_ptr<FileIndexC> file_index_ = std::make_unique<FileIndexC>(document_.get_file_list());
  std::vector<SceneC*> scene_stack_;
  const Json* short_files_ = nullptr;
  std::vector<FileHandleC*> short_handles_;
  std::set<std::size_t> resolving_;
  std::vector<fs::path> importing_;
  std::vector<std::pair<fs::path, FileHandleC*>> imported_;
  std::vector<std::string> missing_textures_;
  // Why the importer asked last could not read its file (empty when it did not say).
  std::string load_failure_;
  std::vector<std::string> warnings_;
  // Every file looked for, found or not, read or refused: what a watch looks at.
  std::vector<std::string> inputs_;

 public:
  const std::vector<std::string>& warnings() const { return warnings_; }
  const std::vector<std::string>& inputs() const { return inputs_; }
};

}  // namespace

std::string encode_base64(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
    text += kDigits[(chunk >> 18) & 63];
    text += kDigits[(chunk >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
  }
  return text;
}

bool decode_base64(const std::string& text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) {
    return false;
  }
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (padding == 1 && text[i + 2] == '=') {
      return false;
    }
    std::uint32_t chunk = 0;
    for (int k = 0; k < 4; ++k) {
      const int value = k >= 4 - padding ? 0 : digit(text[i + k]);
      if (value < 0) {
        return false;
      }
      chunk = (chunk << 6) | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<std::uint8_t>(chunk >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(chunk >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(chunk));
  }
  return true;
}

ProjectBuildC build_project_text(const std::string& text, const std::string& folder,
                                 const std::string& source_name, ClassRegistryC& registry) {
  ProjectBuildC result;
  Json project;
  try {
    project = Json::parse(text);
  } catch (const Json::parse_error& error) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without its tag.
    std::string what = error.what();
    const std::size_t tag = what.find("] ");
    result.error = source_name + ": not JSON: " + (tag != std::string::npos ? what.substr(tag + 2) : what);
    return result;
  }
  ProjectBuilderC builder(registry, folder.empty() ? fs::path(".") : fs::path(folder));
  try {
    result.bytes = builder.build(project);
    result.warnings = builder.warnings();
  } catch (const ProjectErrorC& error) {
    result.bytes.clear();
    result.error = source_name + ": " + error.path + ": " + error.message;
  } catch (const Json::exception& error) {
    result.bytes.clear();
    result.error = source_name + ": " + error.what();
  }
  result.inputs = builder.inputs();
  return result;
}

ProjectBuildC build_project(const std::string& project_path, ClassRegistryC& registry) {
  ProjectBuildC result;
  result.inputs.push_back(project_path);
  std::string text;
  std::string error;
  if (!korv::read_regular_file(project_path.c_str(), {kMaxProjectSize, "a project text"}, text,
                               error)) {
    result.error = korv::printable_text(project_path) + ": " + error;
    return result;
  }
  result = build_project_text(text, fs::path(project_path).parent_path().string(),
                              project_path, registry);
  result.inputs.insert(result.inputs.begin(), project_path);
  return result;
}
