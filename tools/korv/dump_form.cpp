/*
 * Builds a document from the JSON that korv dump prints, the reverse of write_document_json.
 * DumpFormC walks the project and puts the pieces into the DocumentAssemblyC it is given, and
 * build_dump_form then asks that assembly for the finished bytes. Devices, importers and effects
 * are created from their class identifiers and loaded from their "stored" bytes; for effects, the
 * readable members are then laid over the result where they differ. The order matters: files come
 * before the scene, because values and keys name files by index. Mistakes are reported through
 * fail with the JSON path of the member, and the code after it relies on fail not returning.
 */
#include "tools/korv/dump_form.h"

#include <algorithm>
#include <optional>

#include "animation/device/device_list.h"
#include "animation/device/device_object.h"
#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"
#include "animation/keys/time_segment.h"
#include "animation/keys/value_key.h"
#include "animation/params/parameter_base.h"
#include "animation/plugin/class_desc.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/document/document_format.h"
#include "engine/document/layer.h"
#include "engine/registry/class_registry.h"
#include "tools/korv/document_json.h"
#include "tools/korv/project_builder.h"

namespace project_build {
namespace {

// Derives from ValueFormC so that it can pass itself to the assembly's set_value, which leaves the
// reading of file references and colours to the two overrides below. One object serves one build,
// as the file index is made once along the way.
class DumpFormC : private ValueFormC {
 public:
  explicit DumpFormC(DocumentAssemblyC& assembly) : assembly_(assembly) {}

  // Goes through the sections in the order their dependencies need: all files are added before the
  // held patches are applied, and the file index is made before the scene, whose parameters and
  // keys look files up in it.
  void build(const Json& project) {
    assembly_.read_creator(project);
    // The dump writes null for a document without host state, so null and a missing member both
    // mean there is none to set.
    if (const Json* host_state = member(project, "host_state"); host_state != nullptr && !host_state->is_null()) {
      const std::string path = "$.host_state";
      object_at(*host_state, path);
      StoredRecordC record;
      record.version = hex_at(required(*host_state, "version", path), path + ".version");
      const std::string stored_path = path + ".stored";
      if (!decode_base64(text_at(required(*host_state, "stored", path), stored_path), record.data)) {
        fail(stored_path, "expected base64 text");
      }
      document().set_host_state(std::move(record));
    }
    document().set_music_file_name(stored_text(required(project, "music", "$"), "$.music"));
    // is_dump_form accepts a project only when it has this member, so it is taken without a check
    // for presence; array_at still checks what it holds.
    const Json& devices = array_at(project["devices"], "$.devices");
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const std::string path = item_path("$.devices", i);
      const Json& entry = object_at(devices[i], path);
      ModulePtr<DeviceObjectC> device =
          restore_object<DeviceObjectC>(entry, path, CLASS_TYPE_DEVICE, "a device");
      // The device list becomes the owner here. Up to this point the ModulePtr holds the device,
      // so a failed restore releases it.
      document().get_device_list()->add_device(device.release());
    }
    const Json& files = array_at(required(project, "files", "$"), "$.files");
    // The position in this array becomes the file's index, so exactly one handle is added per
    // entry, in order. Parents, keys and file values count on that numbering.
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string path = item_path("$.files", i);
      const Json& entry = object_at(files[i], path);
      FileHandleC* handle = nullptr;
      // The presence of "folder" decides the kind of entry. A folder needs no class or stored
      // bytes; any other entry must have both.
      if (const Json* folder = member(entry, "folder")) {
        handle = document().get_file_list()->add_folder(
            stored_text(*folder, member_path(path, "folder")).c_str(), 0);
      } else {
        handle = add_importer(
            restore_object<ImportableBaseC>(entry, path, CLASS_TYPE_IMPORTER, "an importer"), path);
      }
      if (handle == nullptr) {
        fail(path, "the file could not be added");
      }
      // The parent is set as the number given, without looking it up, so an entry may name a
      // parent that comes later in the array.
      if (const Json* parent = member(entry, "parent")) {
        handle->set_parent(int32_at(*parent, member_path(path, "parent")));
      }
      std::optional<u32> stored_flags;
      if (const Json* flags = member(entry, "flags")) {
        // Bit 0 tells a folder record from a file record: it has to say what the entry is.
        const u32 value = uint32_at(*flags, member_path(path, "flags"));
        const bool folder = member(entry, "folder") != nullptr;
        // For example, a folder entry with flags 4 is refused because 4 has bit 0 clear, and a
        // file entry with flags 5 is refused because 5 has it set.
        if (((value & FILE_RECORD_FOLDER) != 0) != folder) {
          fail(member_path(path, "flags"), folder ? "expected bit 0 set, as a folder's flags have it"
                                                  : "expected bit 0 clear, as a file's flags have it");
        }
        stored_flags = value;
      }
      // Called for every entry, with an empty optional when the text gives no flags, so the kept
      // flags stay in step with the files.
      assembly_.keep_file_flags(stored_flags);
    }
    // What keep_patches held back while the devices and importers were loading is applied here,
    // when the file list is complete and a file later in the array can be found too.
    assembly_.apply_patches();
    // The index is a snapshot of the list, so it is made after the last file was added. The scene
    // code dereferences it without a check and must not run earlier.
    file_index_.emplace(document().get_file_list());
    read_dump_scene(*document().get_scene(), required(project, "scene", "$"), "$.scene");
  }

 private:
  // Creates the object the entry's class names and restores it from "stored". The
  // returned owner is the object's only one until the caller hands it on, so a failure
  // anywhere releases it once.
  template <typename Restored>
  ModulePtr<Restored> restore_object(const Json& entry, const std::string& path, std::int32_t kind,
                                     const char* what) {
    const ClassIdentifierC id = class_id_at(required(entry, "class", path), member_path(path, "class"));
    PluginClass::ClassDescC* desc = registry().find_classdesc(id);
    // The cast of the new instance below is not checked at run time. This test of the class's kind
    // is what keeps, say, an importer identifier in an effect entry from being treated as an
    // effect.
    if (desc == nullptr || !kind_matches(desc->get_class_type(), kind)) {
      fail(member_path(path, "class"), std::string("expected the identifier of a loaded class of ") + what);
    }
    ModulePtr<Restored> object(static_cast<Restored*>(registry().create_instance(id)));
    if (object == nullptr) {
      fail(member_path(path, "class"), "the class did not create an object");
    }
    const std::string stored_path = member_path(path, "stored");
    const Json& stored = required(entry, "stored", path);
    std::vector<std::uint8_t> bytes;
    if (!decode_base64(text_at(stored, stored_path), bytes)) {
      fail(stored_path, "expected base64 text");
    }
    // The object is loaded while the ModulePtr still owns it, so stored bytes that fail to load do
    // not leave it behind.
    load_stored(object.get(), bytes, stored_path);
    return object;
  }

  // The file list takes the importer only when it made a handle for it.
  FileHandleC* add_importer(ModulePtr<ImportableBaseC> importer, const std::string& path) {
    FileHandleC* handle = assembly_.add_file(std::move(importer));
    if (handle == nullptr) {
      fail(path, "the file could not be added");
    }
    return handle;
  }

  // Wraps the bytes in one chunk of a memory document and lets the object read it.
  template <typename Storable>
  void load_stored(Storable* object, const std::vector<std::uint8_t>& bytes,
                   const std::string& path) {
    // Undoes what stored_json did: the dump cut off the magic and the chunk header, and both are
    // written anew here so that the object's load finds itself inside an open chunk, as in a
    // document.
    MemoryChunkSaverC wrapper;
    wrapper.open(nullptr, kDocumentMagic, kDocumentMagicLength);
    wrapper.begin_chunk(1, 1);
    wrapper.write(bytes.data(), static_cast<u32>(bytes.size()));
    wrapper.end_chunk();
    if (wrapper.close() != CHUNK_OK) {
      fail(path, "the stored bytes are too large");
    }
    // The loader is opened on the wrapper's own buffer, so the wrapper has to stay in place until
    // loading has finished.
    const std::vector<std::uint8_t>& block = wrapper.get_bytes();
    MemoryChunkLoaderC loader(&registry());
    u32 result = loader.open_memory(block.data(), static_cast<u32>(block.size()), kDocumentMagic,
                                    kDocumentMagicLength);
    // Each step runs only if the one before it succeeded, so result holds the first failure and
    // the message below reports that one.
    if (result == CHUNK_OK) {
      result = loader.open_chunk();
    }
    if (result == CHUNK_OK) {
      result = object->load(&loader);
    }
    // Error texts gathered by the loader count as a failure even when load itself returned
    // CHUNK_OK. The message quotes the first of them.
    if (result != CHUNK_OK || loader.get_error_count() > 0) {
      fail(path, "the stored bytes do not load (result " + std::to_string(result) + ")" +
                     (loader.get_error_count() > 0 ? std::string(": ") + loader.get_error(0) : ""));
    }
    // The patches are taken from the loader before it is closed. They are applied later, by the
    // caller: after all files for devices and importers, after each effect for effects.
    assembly_.keep_patches(loader, path);
    loader.close();
  }

  // Fills the document's existing scene. The members read through required have to be present,
  // unlike those inside an effect, because a scene has no stored bytes to fall back on.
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
    // floats_at is asked for four numbers, which is what makes the four indexed reads below valid.
    const std::vector<float> background =
        floats_at(required(value, "background", path), path + ".background", 4);
    scene.set_background_colour(background[0], background[1], background[2], background[3]);
    const Json& labels = array_at(required(value, "labels", path), path + ".labels");
    std::vector<SceneLabelC> read;
    read.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const std::string label_path = item_path(path + ".labels", i);
      object_at(labels[i], label_path);
      const std::int32_t time = int32_member(labels[i], "time", label_path);
      // A name ends at its first zero byte, as add_label takes it.
      read.push_back(
          {time, stored_text(required(labels[i], "name", label_path), label_path + ".name").c_str()});
    }
    // The labels are handed over together once all of them have been read, so a mistake in one is
    // reported before the scene receives any.
    scene.add_labels(std::move(read));
    const Json& layers = array_at(required(value, "layers", path), path + ".layers");
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const std::string layer_path = item_path(path + ".layers", i);
      const Json& entry = object_at(layers[i], layer_path);
      LayerC* layer = DocumentAssemblyC::add_layer(scene, layer_path);
      layer->set_name(stored_text(required(entry, "name", layer_path), layer_path + ".name").c_str());
      layer->set_flags(uint32_at(required(entry, "flags", layer_path), layer_path + ".flags"));
      // The layer brings its own segment, which is filled in place; null in the text leaves it as
      // it was created.
      read_dump_segment(layer->get_time_segment(), required(entry, "segment", layer_path),
                        layer_path + ".segment");
      const Json& effects = array_at(required(entry, "effects", layer_path), layer_path + ".effects");
      // add_effect puts each effect in front: add the last first.
      for (std::size_t e = effects.size(); e-- > 0;) {
        const std::string effect_path = item_path(layer_path + ".effects", e);
        const Json& effect_entry = object_at(effects[e], effect_path);
        // Ownership goes from the ModulePtr straight to the layer in the next statement, with
        // nothing in between that could fail.
        EffectBaseC* effect =
            restore_object<EffectBaseC>(effect_entry, effect_path, CLASS_TYPE_EFFECT, "an effect")
                .release();
        layer->add_effect(effect);
        // Needed before the readable members are applied: these are compared with the effect's
        // present state, which has to include the references that loading left as patches.
        assembly_.apply_patches();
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
    // All marks are read and checked before the assembly sets offset and marks in one call, so a
    // wrong mark leaves the segment untouched.
    std::vector<std::int32_t> times;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      times.push_back(int32_at(marks[i], item_path(path + ".marks", i)));
    }
    assembly_.set_segment(segment, offset, times, path + ".marks");
  }

  // The effect was restored from its stored bytes; what the text says differently
  // (an edited name, flags, segment, value or key) is applied on top.
  void apply_dump_effect(EffectBaseC* effect, const Json& entry, const std::string& path) {
    // Every member is optional here. One that is missing keeps what the stored bytes gave, so a
    // shortened dump still builds the same effect.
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
      // An unedited segment is not set again. The comparison runs on parsed JSON, so spacing and
      // layout of the text make no difference.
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
      // Gizmos are matched by position. For an effect with two gizmos, entries 0 and 1 are applied
      // and an entry 2 is an error; if the text lists fewer, the rest keep their stored state.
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
        // The same rule as for gizmos: the index is tested against the count before get_parameter
        // is called, and surplus entries are an error rather than being ignored.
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

  // Sends a value through text and back, so that its numbers have taken the same route as those of
  // the project. Compared directly, a float could differ from its own printed form and look
  // edited.
  static Json reparse(const JsonValueC& value) { return Json::parse(value.to_json()); }

  // Has to give the same members as segment_json in the dump. Any difference in form would make
  // every untouched segment look edited.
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
    // A name cannot be changed here; it serves as a check. If an entry was inserted, removed or
    // moved, its values would otherwise land on the neighbouring parameter without notice.
    if (name != nullptr && stored_text(*name, path + ".name") != parameter->get_name()) {
      fail(path + ".name", std::string("expected \"") + parameter->get_name() +
                               "\": parameters are matched by position");
    }
    if (const Json* value = member(entry, "value")) {
      const bool animated = parameter->is_animated();
      // With the flag on, the read would give the animation's value at time 0, while the dump
      // wrote the parameter's own. The flag goes back on after the comparison and any change.
      parameter->remove_flags(PARAM_FLAG_ANIMATED);
      const Json now = reparse(parameter_value(parameter, 0, *file_index_));
      // Equal values are left alone, so a parameter is written only when the text was edited.
      if (*value != now) {
        assembly_.set_value(parameter, *value, path + ".value", *this);
      }
      if (animated) {
        parameter->add_flags(PARAM_FLAG_ANIMATED);
      }
    }
    if (const Json* controller = member(entry, "controller")) {
      ControllerC* current = parameter->get_controller();
      // A parameter that has no controller yet gets one whenever the text lists one. Leaving the
      // member out of the text does not remove an existing controller.
      if (current == nullptr || *controller != reparse(controller_now(current))) {
        set_dump_controller(parameter, *controller, path + ".controller");
      }
    }
    // Comes last so that the text's flags decide the outcome, including the animated flag that was
    // put back above and whatever setting up a controller may have changed.
    if (const Json* flags = member(entry, "flags")) {
      parameter->set_flags(uint32_at(*flags, path + ".flags"));
    }
  }

  // Repeats the member names and the form of write_controller and key_json. A member added to the
  // dump has to be added here too, or unchanged controllers would compare as different and be
  // rebuilt.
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
        // One channel is shown as a bare number, as floats does in the dump; a list with one entry
        // would not compare equal to it.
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

  // Replaces the whole key list instead of patching single keys. The caller comes here only when
  // the controller differs or is missing, so for an existing one all members have to be given, not
  // just the edited ones.
  void set_dump_controller(ParameterBaseC* parameter, const Json& value, const std::string& path) {
    object_at(value, path);
    ControllerC* controller = assembly_.ensure_controller(parameter, path);
    controller->set_before_mode(int32_at(required(value, "before", path), path + ".before"));
    controller->set_after_mode(int32_at(required(value, "after", path), path + ".after"));
    const Json& keys = array_at(required(value, "keys", path), path + ".keys");
    // The old keys go before the new ones are added, because add_key_after_last puts each key at
    // the end.
    DocumentAssemblyC::clear_keys(controller);
    // Wider than a key time, so that the first key passes the test below whatever its time, even
    // the lowest 32-bit value.
    std::int64_t previous = INT64_MIN;
    for (std::size_t i = 0; i < keys.size() && i < kMaxKeys; ++i) {
      const std::string key_path = item_path(path + ".keys", i);
      const Json& entry = object_at(keys[i], key_path);
      const std::int32_t time = int32_at(required(entry, "time", key_path), key_path + ".time");
      // Equal times are refused as well: with times 10, 20, 20 the third key fails. Appending
      // after the last key relies on this order.
      if (time <= previous) {
        fail(key_path + ".time", "expected the keys in increasing time order");
      }
      previous = time;
      KeyC* key = controller->add_key_after_last(time);
      // The controller decides which class of key it makes, and that class decides which members
      // the entry must have.
      if (auto* value_key = dynamic_cast<ValueKeyC*>(key)) {
        // The number of values asked for comes from the controller itself, at least one: three
        // channels need three numbers.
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
      // Both casts give null for a null key, so such an entry passes through them to this guard
      // and nothing is set.
      if (key != nullptr) {
        key->set_flags(uint32_at(required(entry, "flags", key_path), key_path + ".flags"));
      }
    }
    // Runs once after the last key, when all times, values and curve settings are in place.
    controller->update_tangents();
  }

  // The dump form's file references: an index of the file list, or null. Resolved
  // once every file exists.
  FileHandleC* file_at(const Json& value, const std::string& path) {
    if (value.is_null()) {
      return nullptr;
    }
    // The allowed range is that of the unsigned type, so the cast loses nothing; negative numbers
    // are already refused here.
    const auto index = static_cast<u32>(integer_at(value, path, 0, UINT32_MAX));
    // With three files, indexes 0 to 2 are accepted and 3 is an error.
    if (index >= document().get_file_list()->get_file_count()) {
      fail(path, "expected the index of a file in $.files");
    }
    return document().get_file_list()->get_file(index);
  }

  // Lets set_value read a file parameter by the same rules as a file key: an index, or null for no
  // file.
  FileHandleC* file_value(const Json& value, const std::string& path) override {
    return file_at(value, path);
  }
  // The dump writes colours as [r, g, b, a], so exactly that list of four is asked for.
  std::vector<float> colour_value(const Json& value, const std::string& path) override {
    return floats_at(value, path, 4);
  }

  DocumentC& document() { return assembly_.document(); }
  ClassRegistryC& registry() { return assembly_.registry(); }

  // Held by reference and not owned: the assembly has to outlive this object, and it is still
  // needed for finish after the build.
  DocumentAssemblyC& assembly_;
  // File references as the dump writes them: made once every file exists.
  std::optional<FileIndexC> file_index_;
};

}  // namespace

// Looks only at whether the two members exist, whatever they hold. Wrong contents are reported
// later by the build, with their path.
bool is_dump_form(const Json& project) {
  return member(project, "default_device") != nullptr && member(project, "devices") != nullptr;
}

// finish is reached only if the whole project was read, since a mistake leaves through fail and no
// bytes are returned.
std::vector<std::uint8_t> build_dump_form(DocumentAssemblyC& assembly, const Json& project) {
  DumpFormC form(assembly);
  form.build(project);
  return assembly.finish();
}

}  // namespace project_build
