/*
 * Turns a loaded document into JSON in two ways: write_document_json streams the whole of it
 * through a sink, and eval_json builds one value for the effects active at a given time. The
 * streaming side goes down from the document to its files, scene, layers, effects, gizmos,
 * parameters and keys, handing on the same sink and the same FileIndexC, so file references come
 * out as positions in the file list. Devices, importers and effects also carry the base64 of their
 * own save output, which needs the file handles numbered beforehand.
 */
#include "tools/korv/document_json.h"

#include "animation/device/device_object.h"
#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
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
#include "animation/params/param_types.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/document/document_format.h"
#include "engine/document/layer.h"
#include "tools/korv/json_stream.h"
#include "tools/korv/project_builder.h"
#include "tools/korv/toolbox.h"

namespace {

// What the object's save writes, as base64: the body of its record after the class
// identifier and name. korv build restores the object from it.
template <typename Storable>
JsonValueC stored_json(Storable* object) {
  // The object is saved as the single chunk of a document held in memory, since save writes to a
  // chunk saver. The reading side wraps the bytes in the same kind of chunk, so the magic and the
  // begin_chunk arguments have to agree with load_stored.
  MemoryChunkSaverC saver;
  saver.open(nullptr, kDocumentMagic, kDocumentMagicLength);
  saver.begin_chunk(1, 1);
  const u32 saved = object->save(&saver);
  saver.end_chunk();
  // end_chunk has already run, so the chunk is closed even when save failed. A failure of either
  // save or close gives null rather than a partly written body.
  if (saved != CHUNK_OK || saver.close() != CHUNK_OK) {
    return nullptr;
  }
  const std::vector<std::uint8_t>& bytes = saver.get_bytes();
  // The body starts behind the magic and the 12 bytes of chunk header; both are cut off because
  // the reader writes its own when it wraps the body again.
  const std::size_t body = kDocumentMagicLength + 12;
  return encode_base64(std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(body), bytes.end()));
}

// A type that is not in the table, or one listed without channels, counts as one channel, so
// floats prints a bare number for it instead of a list.
int channel_count(std::int32_t type) {
  const ParamTypeInfo* info = find_param_type(type);
  return info != nullptr && info->channels > 0 ? info->channels : 1;
}

// One value becomes a bare number and any other count an array: count 1 gives 0.5, count 3 gives
// [x, y, z]. The caller must supply at least count values, and at least one when count is 1.
JsonValueC floats(const float* values, int count) {
  if (count == 1) {
    return values[0];
  }
  JsonValueC list = JsonValueC::array();
  for (int i = 0; i < count; ++i) {
    list.push(values[i]);
  }
  return list;
}

JsonValueC segment_json(TimeSegmentC* segment) {
  JsonValueC json = JsonValueC::object();
  // An object without a segment shows null, which read_dump_segment takes as nothing to change.
  if (segment == nullptr) {
    return nullptr;
  }
  json.set("offset", segment->get_offset());
  // Mark times relative to the offset, as stored.
  JsonValueC marks = JsonValueC::array();
  for (std::int32_t i = 0; i < segment->get_key_count(); ++i) {
    KeyC* mark = segment->get_key(i);
    // A missing mark is written as 0 instead of being skipped, so the later marks keep their
    // positions in the list.
    marks.push(mark != nullptr ? mark->get_time() : 0);
  }
  json.set("marks", std::move(marks));
  return json;
}

// Keys are read through their own classes; dynamic_cast tells a value key from a file
// key whatever flags a damaged record left in them.
JsonValueC key_json(KeyC* key, int channels, const FileIndexC& files) {
  // Time and flags are common to all keys; the members after them depend on the key's class. A key
  // that is neither a value key nor a file key shows just these two.
  JsonValueC json = JsonValueC::object();
  json.set("time", key->get_time());
  json.set("flags", key->get_flags());
  if (auto* value_key = dynamic_cast<ValueKeyC*>(key)) {
    float values[ValueKeyC::MAX_CHANNELS] = {};
    value_key->get_value(values);
    // A controller that reports no channels still prints one number, the first of the values.
    // controller_now in the build code raises the count in the same way, and the two have to agree
    // for an unchanged key to compare equal.
    json.set("value", floats(values, channels < 1 ? 1 : channels));
    json.set("tension", value_key->get_tension());
    json.set("continuity", value_key->get_continuity());
    json.set("bias", value_key->get_bias());
    json.set("ease_in", value_key->get_ease_in());
    json.set("ease_out", value_key->get_ease_out());
  } else if (auto* file_key = dynamic_cast<FileKeyC*>(key)) {
    json.set("file", files.reference(file_key->get_file()));
    json.set("time_offset", file_key->get_time_offset());
    json.set("time_scale", file_key->get_time_scale());
  }
  return json;
}

// Keys go to the sink one by one, each built as a small value of its own, so a long animation is
// not gathered in memory first. The two end calls close the key array and then the controller
// object.
void write_controller(JsonSinkC& out, ControllerC* controller, const FileIndexC& files) {
  out.begin_object("controller");
  out.add("type", controller->get_type());
  out.add("channels", controller->get_channel_count());
  out.add("before", controller->get_before_mode());
  out.add("after", controller->get_after_mode());
  out.begin_array("keys");
  for (std::int32_t i = 0; i < controller->get_key_count(); ++i) {
    if (KeyC* key = controller->get_key(i)) {
      out.add(key_json(key, controller->get_channel_count(), files));
    }
  }
  out.end();
  out.end();
}

// Writes nothing at all for a parameter that is not an int or has no labels, so the member is
// absent rather than an empty array. add_labels_json counts on this.
void write_labels(JsonSinkC& out, ParameterBaseC* parameter) {
  auto* integer = dynamic_cast<IntParamC*>(parameter);
  if (integer == nullptr || integer->get_label_count() == 0) {
    return;
  }
  out.begin_array("labels");
  for (std::int32_t i = 0; i < integer->get_label_count(); ++i) {
    JsonValueC label = JsonValueC::object();
    label.set("value", integer->get_label_value(i));
    label.set("name", integer->get_label_name(i));
    out.add(std::move(label));
  }
  out.end();
}

// The flags are written before the animated flag is taken off below, so the output still shows it.
// Members that apply to some parameters only, such as min, labels or controller, are left out for
// the others.
void write_parameter(JsonSinkC& out, ParameterBaseC* parameter, const FileIndexC& files) {
  const std::int32_t type = parameter->get_type();
  out.begin_object();
  out.add("name", parameter->get_name());
  out.add("id", parameter->get_id());
  out.add("type", parameter_type_name(type));
  out.add("flags", parameter->get_flags());
  out.add("style", parameter->get_style());
  out.add("aux", parameter->get_aux_value());
  // The value of its own, not the animation's: read with the animated flag off.
  const bool animated = parameter->is_animated();
  if (animated) {
    // This changes the live parameter for the length of one read. The flag has to be back before
    // write_effect saves the same effect into its stored bytes.
    parameter->remove_flags(PARAM_FLAG_ANIMATED);
  }
  out.add("value", parameter_value(parameter, 0, files));
  if (animated) {
    parameter->add_flags(PARAM_FLAG_ANIMATED);
  }
  float min[4] = {};
  float max[4] = {};
  // Text and file parameters are never asked for a range. For the others, min and max appear
  // together or not at all, depending on what get_min_max returns.
  if (type != PARAM_TYPE_TEXT && type != PARAM_TYPE_FILE && parameter->get_min_max(min, max)) {
    out.add("min", floats(min, channel_count(type)));
    out.add("max", floats(max, channel_count(type)));
  }
  // The increment is shown just for types the table lists with at least one channel; an unknown
  // type has none.
  if (const ParamTypeInfo* info = find_param_type(type); info != nullptr && info->channels > 0) {
    out.add("increment", parameter->get_increment());
  }
  write_labels(out, parameter);
  if (auto* file = dynamic_cast<FileParamC*>(parameter)) {
    out.add("super_class_filter", class_id_half_text(file->get_super_class_filter().get_id()));
    out.add("class_filter", class_id_json(file->get_class_filter()));
    // Both time values are read at time 0, like the parameter's own value above, but here the
    // animated flag is already back in place.
    out.add("time_offset", file->get_time_offset(0));
    out.add("time_scale", file->get_time_scale(0));
  }
  // A parameter without a controller gets no such member. When the dump is built again, a missing
  // member leaves the restored parameter's controller as it is.
  if (ControllerC* controller = parameter->get_controller()) {
    write_controller(out, controller, files);
  }
  out.end();
}

void write_gizmo(JsonSinkC& out, GizmoBaseC* gizmo, const FileIndexC& files) {
  out.begin_object();
  out.add("name", gizmo->get_name());
  out.add("id", gizmo->get_id());
  out.add("flags", gizmo->get_flags());
  out.begin_array("params");
  for (std::int32_t i = 0; i < gizmo->get_parameter_count(); ++i) {
    if (ParameterBaseC* parameter = gizmo->get_parameter(i)) {
      write_parameter(out, parameter, files);
    }
  }
  out.end();
  out.end();
}

// An effect is written twice over: readable members for looking at and editing, and the stored
// bytes of its save. The build restores it from the bytes first and then applies the readable
// members that differ.
void write_effect(JsonSinkC& out, EffectBaseC* effect, const FileIndexC& files) {
  out.begin_object();
  out.add("class", class_id_json(effect->get_class_id()));
  out.add("class_name", effect->get_class_name());
  out.add("name", effect->get_name());
  out.add("flags", effect->get_flags());
  out.add("segment", segment_json(effect->get_time_segment()));
  out.begin_array("gizmos");
  for (std::int32_t i = 0; i < effect->get_gizmo_count(); ++i) {
    if (GizmoBaseC* gizmo = effect->get_gizmo(i)) {
      write_gizmo(out, gizmo, files);
    }
  }
  out.end();
  out.add("stored", stored_json(effect));
  out.end();
}

void write_scene(JsonSinkC& out, SceneC* scene, const FileIndexC& files) {
  out.begin_object("scene");
  out.add("name", scene->get_name());
  out.add("layout_width", scene->get_layout_width());
  out.add("layout_height", scene->get_layout_height());
  out.add("length", scene->get_length());
  out.add("beats_per_minute", scene->get_beats_per_minute());
  out.add("beat_subdivision", scene->get_beat_subdivision());
  out.add("time_setting_a", scene->get_time_setting_a());
  out.add("time_setting_b", scene->get_time_setting_b());
  out.add("option", scene->get_scene_option());
  // The background is passed as a pointer to four consecutive floats, the same four numbers the
  // build expects back.
  out.add("background", floats(scene->get_background_colour(), 4));
  out.begin_array("labels");
  for (const SceneLabelC& label : scene->get_labels()) {
    JsonValueC entry = JsonValueC::object();
    entry.set("time", label.time);
    entry.set("name", label.name);
    out.add(std::move(entry));
  }
  out.end();
  out.begin_array("layers");
  for (std::uint32_t n = 0; n < scene->get_layer_count(); ++n) {
    LayerC* layer = scene->get_layer(n);
    // A missing layer is left out before its object is opened, so no begin is left without its
    // end.
    if (layer == nullptr) {
      continue;
    }
    out.begin_object();
    out.add("name", layer->get_name());
    out.add("flags", layer->get_flags());
    out.add("segment", segment_json(layer->get_time_segment()));
    out.begin_array("effects");
    for (std::uint32_t e = 0; e < layer->get_effect_count(); ++e) {
      if (EffectBaseC* effect = layer->get_effect(e)) {
        write_effect(out, effect, files);
      }
    }
    out.end();
    out.end();
  }
  out.end();
  out.end();
}

// Entries follow the order of the file list, and an entry's position is the number by which
// references, keys and parameters name the file. Leaving out or reordering an entry here would
// shift those numbers.
void write_files(JsonSinkC& out, FileListC* list, const FileIndexC& files) {
  out.begin_array("files");
  for (std::uint32_t i = 0; i < list->get_file_count(); ++i) {
    FileHandleC* handle = list->get_file(i);
    JsonValueC entry = JsonValueC::object();
    entry.set("index", i);
    entry.set("parent", handle->get_parent());
    entry.set("flags", handle->get_flags());
    ImportableBaseC* importer = handle->get_importable();
    // The member name is what tells the two kinds apart on reading: an entry with "folder" becomes
    // a folder, one without it has to name an importer class. A handle that has no importer is
    // therefore written by its name as well, since there is no class or data to show.
    if ((handle->get_flags() & FILE_HANDLE_FOLDER) != 0 || importer == nullptr) {
      entry.set("folder", handle->get_name());
    } else {
      entry.set("class", class_id_json(importer->get_class_id()));
      entry.set("class_name", importer->get_class_name());
      entry.set("file", importer->get_filename());
      entry.set("info", importer->get_info());
      JsonValueC references = JsonValueC::array();
      for (std::int32_t r = 0; r < importer->get_reference_file_count(); ++r) {
        references.push(files.reference(importer->get_reference_file(r)));
      }
      // An importer that refers to no other file gets no "references" member instead of an empty
      // array.
      if (references.size() > 0) {
        entry.set("references", std::move(references));
      }
      entry.set("stored", stored_json(importer));
    }
    out.add(std::move(entry));
  }
  out.end();
}

}  // namespace

// The map is a snapshot keyed by handle address: files added to the list afterwards are not found
// until a new index is made. emplace keeps the first position if a handle occurs twice.
FileIndexC::FileIndexC(FileListC* files) {
  for (std::uint32_t i = 0; i < files->get_file_count(); ++i) {
    indexes_.emplace(files->get_file(i), i);
  }
}

JsonValueC FileIndexC::reference(FileHandleC* handle) const {
  const auto found = indexes_.find(handle);
  if (handle == nullptr || found == indexes_.end()) {
    return nullptr;
  }
  return found->second;
}

JsonValueC class_id_json(const ClassIdentifierC& id) {
  JsonValueC json = JsonValueC::array();
  json.push(class_id_half_text(id.get_first()));
  json.push(class_id_half_text(id.get_second()));
  return json;
}

const char* parameter_type_name(std::int32_t type) {
  const ParamTypeInfo* info = find_param_type(type);
  return info != nullptr ? info->name : "unknown";
}

void add_labels_json(JsonValueC& json, ParameterBaseC* parameter) {
  // The tree is a sink that collects in memory, so the same write_labels serves both the streamed
  // dump and this caller. It is taken only when done() says so, because write_labels may have
  // written nothing.
  JsonTreeC labels;
  write_labels(labels, parameter);
  if (labels.done()) {
    json.set("labels", labels.take());
  }
}

// The type number picks the case and dynamic_cast then confirms the class, so a parameter whose
// number and class disagree falls through to null instead of being read as the wrong class.
JsonValueC parameter_value(ParameterBaseC* parameter, std::int32_t time, const FileIndexC& files) {
  switch (parameter->get_type()) {
    case PARAM_TYPE_INT:
      if (auto* p = dynamic_cast<IntParamC*>(parameter)) {
        std::int32_t value = 0;
        p->get_val(time, &value);
        return value;
      }
      break;
    case PARAM_TYPE_FLOAT:
      if (auto* p = dynamic_cast<FloatParamC*>(parameter)) {
        float value = 0;
        p->get_val(time, value);
        return value;
      }
      break;
    case PARAM_TYPE_VECTOR2:
      if (auto* p = dynamic_cast<Vector2ParamC*>(parameter)) {
        Vector2C value;
        p->get_val(time, value);
        const float values[] = {value.x, value.y};
        return floats(values, 2);
      }
      break;
    case PARAM_TYPE_VECTOR3:
      if (auto* p = dynamic_cast<Vector3ParamC*>(parameter)) {
        Vector3C value;
        p->get_val(time, value);
        const float values[] = {value.x, value.y, value.z};
        return floats(values, 3);
      }
      break;
    case PARAM_TYPE_COLOR:
      if (auto* p = dynamic_cast<ColorParamC*>(parameter)) {
        ColorC value;
        p->get_val(time, value);
        const float values[] = {value.r, value.g, value.b, value.a};
        return floats(values, 4);
      }
      break;
    case PARAM_TYPE_TEXT:
      if (auto* p = dynamic_cast<TextParamC*>(parameter)) {
        const char* text = p->get_val(time, nullptr, 0);
        // A null text pointer is shown as an empty string; null stays reserved for a parameter
        // that could not be read as its type.
        return text != nullptr ? text : "";
      }
      break;
    case PARAM_TYPE_FILE:
      if (auto* p = dynamic_cast<FileParamC*>(parameter)) {
        return files.reference(p->get_file(time));
      }
      break;
    default:
      break;
  }
  return nullptr;
}

void write_document_json(JsonSinkC& out, DocumentC& document) {
  // Stored file references are file indexes: as the writer does, number the handles.
  FileListC* list = document.get_file_list();
  // This has to come before the first stored_json call below, since the saves of devices,
  // importers and effects take place while the document is written. It changes the handles of the
  // document passed in.
  for (std::uint32_t i = 0; i < list->get_file_count(); ++i) {
    list->get_file(i)->set_file_index(static_cast<std::int32_t>(i));
  }
  // Made from the same list in the same order as the numbering above, so a file has one number in
  // the readable members and in the stored bytes.
  const FileIndexC files(document.get_file_list());
  // The records the player skips, as the writer stores them again.
  out.add("creator", document.has_creator() ? JsonValueC(document.get_creator()) : JsonValueC(nullptr));
  if (const auto& host_state = document.get_host_state()) {
    JsonValueC record = JsonValueC::object();
    record.set("version", class_id_half_text(host_state->version));
    record.set("stored", encode_base64(host_state->data));
    out.add("host_state", std::move(record));
  } else {
    out.add("host_state", nullptr);
  }
  out.add("music", document.get_music_file_name());
  JsonValueC default_device = JsonValueC::object();
  default_device.set("class", class_id_json(document.get_default_device_class()));
  default_device.set("name", document.get_default_device_name());
  out.add("default_device", std::move(default_device));
  out.begin_array("devices");
  DeviceListC* device_list = document.get_device_list();
  for (std::uint32_t i = 0; i < device_list->get_device_count(); ++i) {
    DeviceObjectC* device = device_list->get_device(i);
    JsonValueC entry = JsonValueC::object();
    entry.set("class", class_id_json(device->get_class_id()));
    entry.set("class_name", device->get_class_name());
    entry.set("super_class", class_id_half_text(device->get_super_class_id().get_id()));
    entry.set("stored", stored_json(device));
    out.add(std::move(entry));
  }
  out.end();
  write_files(out, document.get_file_list(), files);
  write_scene(out, document.get_scene(), files);
}

JsonValueC eval_json(DocumentC& document, std::int32_t time) {
  // Nothing is saved here, so the handles need no numbering; the index alone is enough for file
  // values.
  const FileIndexC files(document.get_file_list());
  JsonValueC json = JsonValueC::array();
  SceneC* scene = document.get_scene();
  // The frame loop draws nothing from the scene's length on.
  if (time >= scene->get_length()) {
    return json;
  }
  scene->visit_active_effects(time, [&](const ActiveEffectC& active) {
    JsonValueC entry = JsonValueC::object();
    entry.set("layer", active.layer_index);
    entry.set("effect", active.effect_index);
    entry.set("class", active.effect->get_class_name());
    entry.set("time", active.local_time);
    JsonValueC gizmos = JsonValueC::array();
    for (std::int32_t g = 0; g < active.effect->get_gizmo_count(); ++g) {
      GizmoBaseC* gizmo = active.effect->get_gizmo(g);
      if (gizmo == nullptr) {
        continue;
      }
      JsonValueC gizmo_entry = JsonValueC::object();
      gizmo_entry.set("name", gizmo->get_name());
      JsonValueC parameters = JsonValueC::array();
      for (std::int32_t p = 0; p < gizmo->get_parameter_count(); ++p) {
        ParameterBaseC* parameter = gizmo->get_parameter(p);
        if (parameter == nullptr) {
          continue;
        }
        JsonValueC parameter_entry = JsonValueC::object();
        parameter_entry.set("name", parameter->get_name());
        parameter_entry.set("type", parameter_type_name(parameter->get_type()));
        // Values are read at the effect's local time, not at the scene time passed in. The
        // animated flag is left on, unlike in the dump, so an animated parameter shows the value
        // of its animation.
        parameter_entry.set("value", parameter_value(parameter, active.local_time, files));
        parameters.push(std::move(parameter_entry));
      }
      gizmo_entry.set("params", std::move(parameters));
      gizmos.push(std::move(gizmo_entry));
    }
    entry.set("gizmos", std::move(gizmos));
    json.push(std::move(entry));
  });
  return json;
}
