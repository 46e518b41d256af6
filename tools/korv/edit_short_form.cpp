/*
 * Turns a live document back into its short-form JSON text and changes only the parts of that text
 * that no longer match. learn() must run first: it keeps the text and records, keyed by object
 * pointer, how each layer, effect, parameter and file read at that moment. write() then walks the
 * document again, renders it with the same helpers and compares the result with those records, so
 * whatever is equal keeps its written form. Files and scenes added in between are announced
 * through name_new_file() and name_new_scene(), which give them the unique names that file
 * parameters refer to. A document without text goes the same way with an empty project, so its
 * layers and effects count as new.
 */
#include "tools/korv/edit_short_form.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/time_segment.h"
#include "animation/keys/value_key.h"
#include "animation/params/int_param.h"
#include "animation/params/parameter_base.h"
#include "engine/document/document.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "engine/files/file_list.h"
#include "engine/registry/class_registry.h"
#include "scenes/importers/scene_importer.h"
#include "scenes/importers/scene_to_image_importer.h"
#include "tools/korv/edit_values.h"

namespace fs = std::filesystem;
using Json = project_build::Json;

namespace {

// Stands for "no earlier value": passed to write_segment for a layer or effect that was not
// learnt, and returned by scene_member for a key it does not know.
const Json kAbsent = Json();

// Gives null for a null handle, a handle without an importable and an importable of another kind,
// so callers also use it to test whether a file is a nested scene.
SceneC* nested_scene_of(FileHandleC* handle) {
  auto* importer = handle != nullptr ? dynamic_cast<SceneImporterC*>(handle->get_importable()) : nullptr;
  return importer != nullptr ? importer->get_scene() : nullptr;
}

// Reads 0 when there is no segment or it has no marks, which is also the "from" that write_segment
// leaves out.
std::int32_t segment_from(TimeSegmentC* segment) {
  return segment != nullptr && segment->get_key_count() > 0 ? segment->get_key_time(0) : 0;
}

// A lone mark is a start without an end, so two marks are needed. With fallback 4096, marks [256]
// give 4096 and marks [256, 1024] give 1024.
std::int32_t segment_to(TimeSegmentC* segment, std::int32_t fallback) {
  return segment != nullptr && segment->get_key_count() > 1
             ? segment->get_key_time(segment->get_key_count() - 1)
             : fallback;
}

// Offset and mark times as the segment holds them: what tells a change of it.
Json segment_state(TimeSegmentC* segment) {
  // The offset goes first, so a segment without marks reads [offset] and stays distinct from a
  // missing segment, which reads [].
  Json state = Json::array();
  if (segment != nullptr) {
    state.push_back(segment->get_offset());
    for (std::int32_t i = 0; i < segment->get_key_count(); ++i) {
      state.push_back(segment->get_key_time(i));
    }
  }
  return state;
}

// Active once, its own time starting where it turns on: what "from" and "to" say.
bool one_stretch(TimeSegmentC* segment) {
  // Marks 256 and 1024 with offset 256 pass. The same marks with offset 0 do not, as "from" alone
  // could not tell the two starts apart, and neither does a segment without marks.
  return segment == nullptr ||
         (segment->get_key_count() == 2 && segment->get_key_time(0) == segment->get_offset());
}

// From the segment's start to its last mark: the default end of what it holds.
std::int32_t segment_span(TimeSegmentC* segment, std::int32_t length) {
  // Offset 512 with marks 512 and 2048 gives 1536. Without marks the given length stands in for
  // the last mark, still less the offset.
  if (segment == nullptr) {
    return length;
  }
  const std::int32_t end =
      segment->get_key_count() > 0 ? segment->get_key_time(segment->get_key_count() - 1) : length;
  // The subtraction is done in 64 bits because a late mark less a negative offset can pass the
  // 32-bit range; the result is then clamped back into it.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      static_cast<std::int64_t>(end) - segment->get_offset(), INT32_MIN, INT32_MAX));
}

// These three keys are handled as one group: write_segment collects them and place_segment takes
// them all out before putting the new set in.
bool is_segment_member(const std::string& key) {
  return key == "from" || key == "to" || key == "stretches";
}

// The entry with its segment members replaced by members, where they were written or
// else before what the entry holds, so that a changed segment stays on its lines.
void place_segment(Json& entry, const Json& members) {
  // The entry is rebuilt key by key rather than edited, so the new members land in a chosen place.
  // An entry with name, from, to and effects, given only "stretches", comes out as name,
  // stretches, effects.
  Json placed = Json::object();
  bool done = false;
  // Sets done even when members is empty, so the group goes in at most once however many segment
  // keys the entry had.
  const auto put = [&] {
    for (const auto& item : members.items()) {
      placed[item.key()] = item.value();
    }
    done = true;
  };
  for (const auto& item : entry.items()) {
    if (is_segment_member(item.key())) {
      if (!done) put();
      continue;
    }
    if (!done && (item.key() == "effects" || item.key() == "params")) {
      put();
    }
    placed[item.key()] = item.value();
  }
  // Reached when the entry had neither segment keys nor "effects" or "params"; the members then go
  // last.
  if (!done) put();
  entry = std::move(placed);
}

// Brings different spellings of one path to a single form so that learn() can compare them as
// strings. A relative path is taken from the working directory.
std::string full_path(const std::string& path, const std::string& folder) {
  std::error_code error;
  fs::path p(path);
  if (p.is_relative()) {
    p = fs::current_path(error) / p;
  }
  fs::path canonical = fs::weakly_canonical(p, error);
  // If the file system cannot resolve the path, cleaning up its dots by text alone still gives
  // something comparable.
  return (error ? p.lexically_normal() : canonical).string();
  (void)folder;
}

// Hold is tested before linear, so a key carrying both flags reads "hold"; one with neither reads
// "smooth".
const char* key_kind(u32 flags) {
  if ((flags & KEY_HOLD) != 0) return "hold";
  if ((flags & KEY_LINEAR) != 0) return "linear";
  return "smooth";
}

// A mode that is neither repeat nor loop reads "hold". parameter_json leaves RANGE_HOLD out before
// it gets here.
const char* range_name(std::int32_t mode) {
  if (mode == RANGE_REPEAT) return "repeat";
  if (mode == RANGE_LOOP) return "loop";
  return "hold";
}

// A single channel becomes a bare number and several become an array, so a scalar reads 0.5 and
// not [0.5].
Json numbers_json(const float* values, int count) {
  if (count == 1) {
    return number_json(values[0]);
  }
  Json array = Json::array();
  for (int i = 0; i < count; ++i) {
    array.push_back(number_json(values[i]));
  }
  return array;
}

// An int as one of its labels when it has one, a colour with alpha 1 as three numbers.
Json typed_numbers(ParameterBaseC* parameter, const float* values) {
  const std::int32_t type = parameter->get_type();
  if (type == PARAM_TYPE_INT) {
    // Numbers travel as floats whatever the parameter's type, so an int is cast back before its
    // label is looked up.
    const auto number = static_cast<std::int32_t>(values[0]);
    if (auto* p = dynamic_cast<IntParamC*>(parameter)) {
      for (std::int32_t i = 0; i < p->get_label_count(); ++i) {
        // The first label with this value wins when several share it, and a label without a name
        // is passed over. If none fits, the plain number is written.
        if (p->get_label_value(i) == number && p->get_label_name(i) != nullptr) {
          return p->get_label_name(i);
        }
      }
    }
    return number;
  }
  // The type is tested first because only a colour is sure to have a fourth channel to read here.
  // Colour 1, 0.5, 0, 1 is written as [1, 0.5, 0].
  if (type == PARAM_TYPE_COLOR && values[3] == 1.0f) {
    return numbers_json(values, 3);
  }
  return numbers_json(values, value_channels(type));
}

}  // namespace

Json number_json(float value) {
  // JSON has no form for NaN or infinity, so both become 0.
  if (!std::isfinite(value)) {
    return 0;
  }
  // Whole values are stored as integers, so 3.0f is written 3 and not 3.0. The bound keeps the
  // cast far inside the 64-bit range.
  if (value == std::floor(value) && std::fabs(value) < 1e9f) {
    return static_cast<std::int64_t>(value);
  }
  // to_chars gives the shortest digits that read back as the same float, and parsing those as a
  // double keeps them short: 0.1f is written 0.1, where a direct widening would give
  // 0.10000000149011612.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

Json time_json(std::int32_t ticks, SceneC& scene) {
  // A beat is 256 ticks times the subdivision, and a subdivision below 1 counts as 1 so that the
  // remainder below cannot divide by zero. With subdivision 4 a beat is 1024 ticks: 2048 becomes
  // "2b", 0 becomes "0b" and 1000 stays the number 1000.
  const std::int64_t per_beat = 256LL * std::max(scene.get_beat_subdivision(), 1);
  if (ticks % per_beat == 0) {
    return std::to_string(ticks / per_beat) + "b";
  }
  return ticks;
}

namespace {

// The stretches of a segment, as the text writes them: [[from, to], ...], a lone last
// mark as [from].
Json stretches_json(TimeSegmentC* segment, SceneC& scene) {
  Json stretches = Json::array();
  // Marks alternate between on and off, so they are taken in pairs. With subdivision 4, marks 0,
  // 1024 and 2048 give [["0b", "1b"], ["2b"]], the last stretch having no end.
  for (std::int32_t i = 0; i < segment->get_key_count(); i += 2) {
    Json stretch = Json::array({time_json(segment->get_key_time(i), scene)});
    if (i + 1 < segment->get_key_count()) {
      stretch.push_back(time_json(segment->get_key_time(i + 1), scene));
    }
    stretches.push_back(std::move(stretch));
  }
  return stretches;
}

// Writes the segment's members of a layer or effect entry. known is how the segment
// read when learnt (null for one the editor made), known_from and known_to its "from"
// and "to" then. A member written stays as written while it reads the same; one left
// out is written once the default it stands for (a layer's length, for its effects)
// is no longer what the segment has.
void write_segment(Json& entry, TimeSegmentC* segment, std::int32_t default_to, const Json* known,
                   const Json& known_from, const Json& known_to, SceneC& scene) {
  // Without a segment there is nothing to compare, so the entry keeps whatever members it has.
  if (segment == nullptr) {
    return;
  }
  Json members = Json::object();
  // Starting from the members as written lets an unchanged one go back in its own spelling, for
  // instance ticks where time_json would say beats.
  for (const auto& item : entry.items()) {
    if (is_segment_member(item.key())) {
      members[item.key()] = item.value();
    }
  }
  if (one_stretch(segment)) {
    // From stretches back to one: written as new.
    const bool fresh = known == nullptr || members.contains("stretches");
    // "from" and "to" take over from "stretches", so the old members are dropped and the two tests
    // below treat both as left out. This happens even if the segment did not change but its text
    // spelt one stretch as a list.
    if (members.contains("stretches")) {
      members = Json::object();
    }
    const Json from = segment_from(segment);
    const Json to = segment_to(segment, default_to);
    // A "from" in the text is rewritten only if it changed or the entry is new; one left out
    // stands for 0 and is added only when the start is something else.
    if (members.contains("from") ? fresh || from != known_from : from != 0) {
      members["from"] = time_json(from.get<std::int32_t>(), scene);
    }
    // Suppose "to" was left out, the segment ends at 4096 and the default was 4096. If the default
    // drops to 2048 while the segment stays, the two differ and "to" is written, or the text would
    // now mean 2048.
    if (members.contains("to") ? fresh || to != known_to : to != default_to) {
      members["to"] = time_json(to.get<std::int32_t>(), scene);
    }
  } else {
    // The whole state is compared, offset and marks, so moving any one of them makes the list be
    // written again.
    if (known != nullptr && *known == segment_state(segment) && members.contains("stretches")) {
      return;  // the stretches as written
    }
    members = Json::object();
    // "from" is the start of its own time, needed only where no stretch starts there.
    const std::int32_t first = segment->get_key_count() > 0 ? segment->get_key_time(0) : 0;
    // With subdivision 4, offset 0 and marks 1024 and 2048, this writes "from" as "0b" next to
    // stretches [["1b", "2b"]]. With offset 1024 it would be left out.
    if (segment->get_offset() != first) {
      members["from"] = time_json(segment->get_offset(), scene);
    }
    members["stretches"] = stretches_json(segment, scene);
  }
  place_segment(entry, members);
}

}  // namespace

// Call this while the document still matches the text, since what it records is the baseline for
// each later comparison. file_positions gives, for each entry of "files", the index of its handle
// in the document's file list, with a negative number for none.
void ShortFormWriterC::learn(const Json& project, DocumentC& document, ClassRegistryC& registry,
                             const std::string& folder, const std::vector<std::int32_t>& file_positions) {
  // Anything but an object counts as no text, which turns on the path for a document opened as it
  // is.
  project_ = project.is_object() ? project : Json::object();
  registry_ = &registry;
  folder_ = folder;
  layers_.clear();
  effects_.clear();
  parameters_.clear();
  file_entries_.clear();
  names_.clear();
  added_files_.clear();
  scene_members_.clear();
  nested_members_.clear();
  SceneC& scene = *document.get_scene();
  // A document opened as it is has no text: everything of it is written, its files by
  // the paths their importers read.
  const bool from_text = !project_.empty();
  // The values are rendered by scene_member, not copied from the text, so write() compares like
  // with like even where the text spells a value differently.
  for (const char* key : {"name", "size", "tempo", "length", "background", "labels"}) {
    scene_members_[key] = scene_member(scene, key);
    if (!from_text) {
      project_[key] = scene_members_[key];
    }
  }
  // Also fills names_ and file_entries_, which the later writing of file parameters and of "files"
  // depends on.
  if (!from_text) {
    project_["files"] = document_files(document);
  }
  // The files the text lists by path, found among the handles by the file they read.
  FileListC* files = document.get_file_list();
  if (const Json* entries = project_build::member(project_, "files"); entries && entries->is_array()) {
    for (std::size_t i = 0; i < entries->size(); ++i) {
      const Json& entry = (*entries)[i];
      if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) {
        continue;
      }
      // The entry's path is relative to the text's folder, so it is joined to that before being
      // made comparable with the path the importer reads.
      const std::string wanted =
          full_path((fs::path(folder) / entry["path"].get<std::string>()).string(), folder);
      for (std::uint32_t f = 0; f < files->get_file_count(); ++f) {
        FileHandleC* handle = files->get_file(f);
        ImportableBaseC* importer = handle != nullptr ? handle->get_importable() : nullptr;
        // A handle already paired is passed over, so two entries with the same path claim two
        // handles in turn and not the same one twice.
        if (importer == nullptr || importer->get_filename() == nullptr ||
            file_entries_.count(handle) != 0) {
          continue;
        }
        if (full_path(importer->get_filename(), folder) == wanted) {
          file_entries_[handle] = i;
          if (entry.contains("name") && entry["name"].is_string()) {
            names_[handle] = entry["name"].get<std::string>();
          }
          break;
        }
      }
    }
  }
  // layers_, effects_ and parameters_ stay empty here, and that emptiness is what makes
  // layer_entry and effect_entry treat everything as new.
  if (!from_text) {
    return;  // every layer, effect and parameter is written as new
  }
  learn_layers(project_build::member(project_, "layers"), scene);
  // The nested scenes the text makes, found by the files they made.
  const Json* entries = project_build::member(project_, "files");
  // Stops at the shorter of the two lists, as an entry without a position has no handle to be
  // found by.
  for (std::size_t i = 0; entries != nullptr && entries->is_array() && i < entries->size() &&
                          i < file_positions.size();
       ++i) {
    const Json& entry = (*entries)[i];
    // A negative or too large position gives null, which the test below skips along with files
    // that are not nested scenes.
    FileHandleC* handle = file_positions[i] >= 0 && static_cast<std::uint32_t>(file_positions[i]) < files->get_file_count()
                              ? files->get_file(static_cast<std::uint32_t>(file_positions[i]))
                              : nullptr;
    SceneC* nested = nested_scene_of(handle);
    const Json* settings = entry.is_object() ? project_build::member(entry, "scene") : nullptr;
    if (nested == nullptr || settings == nullptr || !settings->is_object() || nested_members_.count(handle) != 0) {
      continue;
    }
    file_entries_[handle] = i;
    if (entry.contains("name") && entry["name"].is_string()) {
      names_[handle] = entry["name"].get<std::string>();
    }
    auto& members = nested_members_[handle];
    for (const char* key : {"name", "size", "tempo", "length", "background", "labels"}) {
      members[key] = scene_member(*nested, key);
    }
    // Layers of nested scenes share the maps with those of the main scene; being keyed by pointer,
    // they cannot collide.
    learn_layers(project_build::member(*settings, "layers"), *nested);
  }
}

void ShortFormWriterC::learn_layers(const Json* layers, SceneC& scene) {
  // Text and scene are paired by index, which means something only while both have the same number
  // of layers. Otherwise each layer is learnt with an empty entry, though its name and segment are
  // still recorded.
  const bool matches = layers != nullptr && layers->is_array() &&
                       layers->size() == scene.get_layer_count();
  // Effects are gathered here so that their parameters can be read after learn_names has run.
  std::vector<EffectBaseC*> learnt;
  for (u32 l = 0; l < scene.get_layer_count(); ++l) {
    LayerC* layer = scene.get_layer(l);
    LayerTextC text;
    text.entry = matches && (*layers)[l].is_object() ? (*layers)[l] : Json::object();
    text.name = layer->get_name();
    text.from = segment_from(layer->get_time_segment());
    text.to = segment_to(layer->get_time_segment(), scene.get_length());
    text.segment = segment_state(layer->get_time_segment());
    const Json* effects = project_build::member(text.entry, "effects");
    const bool effects_match =
        effects != nullptr && effects->is_array() && effects->size() == layer->get_effect_count();
    for (u32 e = 0; e < layer->get_effect_count(); ++e) {
      EffectBaseC* effect = layer->get_effect(e);
      EffectTextC effect_text;
      effect_text.entry =
          effects_match && (*effects)[e].is_object() ? (*effects)[e] : Json::object();
      effect_text.name = effect->get_name();
      effect_text.from = segment_from(effect->get_time_segment());
      // The fallback must be the same span of the layer that effect_entry passes as its default;
      // otherwise an untouched effect would seem to have a new end.
      effect_text.to = segment_to(effect->get_time_segment(),
                                  segment_span(layer->get_time_segment(), scene.get_length()));
      effect_text.segment = segment_state(effect->get_time_segment());
      effects_[effect] = effect_text;
      learnt.push_back(effect);
    }
    layers_[layer] = text;
  }
  if (matches) {
    learn_names(*layers, scene);
  }
  // parameter_json renders a file parameter through names_, so the names have to be known first.
  // Read earlier, the record could hold a path where the writer later gives a name, and the
  // parameter would look changed.
  for (EffectBaseC* effect : learnt) {
    for (std::int32_t g = 0; g < effect->get_gizmo_count(); ++g) {
      GizmoBaseC* gizmo = effect->get_gizmo(g);
      for (std::int32_t p = 0; gizmo != nullptr && p < gizmo->get_parameter_count(); ++p) {
        if (ParameterBaseC* parameter = gizmo->get_parameter(p)) {
          parameters_[parameter] = parameter_json(parameter, scene);
        }
      }
    }
  }
}

// Makes the "files" list for a document without text. Each entry's index and unique name are
// recorded as it is added, so files_json and file_reference can find them by handle.
Json ShortFormWriterC::document_files(DocumentC& document) {
  Json entries = Json::array();
  FileListC* files = document.get_file_list();
  std::set<std::string> taken;
  for (std::uint32_t f = 0; f < files->get_file_count(); ++f) {
    FileHandleC* handle = files->get_file(f);
    ImportableBaseC* importer = handle != nullptr ? handle->get_importable() : nullptr;
    const char* path = importer != nullptr ? importer->get_filename() : nullptr;
    // Nested scenes are written with their settings and layers (at writing), and a
    // scene drawn to an image by the scene's name; both by the scene's name.
    if (SceneC* nested = nested_scene_of(handle)) {
      std::string name = nested->get_name()[0] != '\0' ? std::string(nested->get_name()) : "scene";
      const std::string stem = name;
      // insert fails while the name is in use, so a second "scene" becomes "scene 2" and a third
      // "scene 3". The number is added to the stem, so suffixes do not pile up.
      for (int n = 2; !taken.insert(name).second; ++n) {
        name = stem + " " + std::to_string(n);
      }
      // The size before push_back is the index the new entry will have.
      file_entries_[handle] = entries.size();
      names_[handle] = name;
      // The empty "scene" object marks the entry for nested_entry, which fills it in when the
      // files are written.
      entries.push_back(Json{{"name", name}, {"scene", Json::object()}});
      continue;
    }
    if (auto* picture = dynamic_cast<SceneToImageImporterC*>(importer)) {
      const auto source = names_.find(picture->get_scene_file());
      if (source == names_.end()) {
        continue;  // a picture of no scene the text names
      }
      // Built from the unique name, not the scene's own: the picture of a scene listed as "intro
      // 2" is called "intro 2 picture", and "image_of" then points to one scene only.
      std::string name = source->second + " picture";
      const std::string stem = name;
      for (int n = 2; !taken.insert(name).second; ++n) {
        name = stem + " " + std::to_string(n);
      }
      file_entries_[handle] = entries.size();
      names_[handle] = name;
      entries.push_back(Json{{"name", name}, {"image_of", source->second}});
      continue;
    }
    if (path == nullptr || *path == '\0') {
      continue;
    }
    // The text's paths start at its folder; the importers' start where korv ran.
    std::error_code error;
    const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
    const fs::path read(path);
    std::string written;
    // The text's folder is tried first, and a relative path found there can be written unchanged.
    if (read.is_relative() && fs::is_regular_file(folder / read, error)) {
      written = read.generic_string();
    } else if (fs::is_regular_file(read, error)) {
      // Otherwise the path is made relative to the folder and kept only if it does not climb out.
      // From /a/b, the file /a/b/img/x.png becomes img/x.png, while /a/c/x.png would need ".." and
      // is refused.
      const fs::path inside = fs::absolute(read, error).lexically_relative(fs::absolute(folder, error));
      if (!inside.empty() && *inside.begin() != "..") {
        written = inside.generic_string();
      }
    }
    // A file that was not found, or lies outside the folder, gets no entry; a parameter holding it
    // is written with the importer's path by file_reference.
    if (written.empty()) {
      continue;
    }
    std::string name = read.stem().string();
    for (int n = 2; !taken.insert(name).second; ++n) {
      name = read.stem().string() + " " + std::to_string(n);
    }
    file_entries_[handle] = entries.size();
    names_[handle] = name;
    entries.push_back(Json{{"name", name}, {"path", written}});
  }
  return entries;
}

// A file parameter whose text names a file tells the name of the handle it holds.
void ShortFormWriterC::learn_names(const Json& layers, SceneC& scene) {
  // layers must be an array with one element per layer of the scene, as it is indexed without a
  // check; learn_layers calls this only when that holds.
  for (u32 l = 0; l < scene.get_layer_count(); ++l) {
    LayerC* layer = scene.get_layer(l);
    const Json* effects = project_build::member(layers[l], "effects");
    if (effects == nullptr || !effects->is_array() || effects->size() != layer->get_effect_count()) {
      continue;
    }
    for (u32 e = 0; e < layer->get_effect_count(); ++e) {
      EffectBaseC* effect = layer->get_effect(e);
      const Json* params = project_build::member((*effects)[e], "params");
      if (params == nullptr || !params->is_object()) {
        continue;
      }
      for (std::int32_t g = 0; g < effect->get_gizmo_count(); ++g) {
        GizmoBaseC* gizmo = effect->get_gizmo(g);
        const Json* gizmo_text = gizmo != nullptr ? project_build::member(*params, gizmo->get_name()) : nullptr;
        if (gizmo_text == nullptr || !gizmo_text->is_object()) {
          continue;
        }
        for (std::int32_t p = 0; p < gizmo->get_parameter_count(); ++p) {
          ParameterBaseC* parameter = gizmo->get_parameter(p);
          if (parameter == nullptr || parameter->get_type() != PARAM_TYPE_FILE) {
            continue;
          }
          const Json* value = project_build::member(*gizmo_text, parameter->get_name());
          FileHandleC* handle = read_value(parameter, 0).file;
          // A handle that already has a name keeps it, so names from the "files" entries go before
          // those seen in parameters, and the first parameter goes before later ones.
          if (value != nullptr && value->is_string() && handle != nullptr &&
              names_.count(handle) == 0) {
            names_[handle] = value->get<std::string>();
          }
        }
      }
    }
  }
}

std::string ShortFormWriterC::name_new_file(FileHandleC* handle, const std::string& path) {
  // Both sources are needed: names_ covers the handles that were paired, and the text's entries
  // cover names whose file matched no handle but still take up the name.
  std::set<std::string> taken;
  for (const auto& [known, name] : names_) {
    taken.insert(name);
  }
  if (const Json* entries = project_build::member(project_, "files"); entries && entries->is_array()) {
    for (const Json& entry : *entries) {
      if (entry.is_object() && entry.contains("name") && entry["name"].is_string()) {
        taken.insert(entry["name"].get<std::string>());
      }
    }
  }
  // A path without a stem, such as an empty one, is called "file".
  const std::string stem = fs::path(path).stem().string().empty() ? "file" : fs::path(path).stem().string();
  std::string name = stem;
  for (int n = 2; taken.count(name) != 0; ++n) {
    name = stem + " " + std::to_string(n);
  }
  names_[handle] = name;
  // The entry is kept apart from project_ and reaches the text only if its handle is still in the
  // document when files_json runs.
  added_files_.emplace_back(handle, Json{{"name", name}, {"path", path}});
  return name;
}

std::string ShortFormWriterC::name_new_scene(FileHandleC* handle, const std::string& name, SceneC& scene) {
  // The added extension is what name_new_file strips again. Without it a scene called "v1.2" would
  // lose ".2" as if that were its extension.
  const std::string unique = name_new_file(handle, name + ".scene");
  Json settings = Json::object();
  for (const char* key : {"name", "size", "tempo", "length", "background"}) {
    settings[key] = scene_member(scene, key);
  }
  // Replaces the path entry that name_new_file has just appended, so nothing may be added to the
  // list between the two steps.
  added_files_.back().second = Json{{"name", unique}, {"scene", settings}};
  return unique;
}

// Null for no file, the name the text uses if there is one, and otherwise the importer's path.
Json ShortFormWriterC::file_reference(FileHandleC* handle) const {
  if (handle == nullptr) {
    return nullptr;
  }
  if (auto found = names_.find(handle); found != names_.end()) {
    return found->second;
  }
  ImportableBaseC* importer = handle->get_importable();
  if (importer != nullptr && importer->get_filename() != nullptr) {
    return importer->get_filename();  // the short form also takes a file's path as written
  }
  return nullptr;
}

Json ShortFormWriterC::parameter_json(ParameterBaseC* parameter, SceneC& scene) const {
  const std::int32_t type = parameter->get_type();
  ControllerC* controller = parameter->get_controller();
  // Files and texts are written as plain values whatever their animation state, and so is a
  // parameter marked animated that has no keys.
  const bool keyed = parameter->is_animated() && controller != nullptr &&
                     controller->get_key_count() > 0 && type != PARAM_TYPE_FILE &&
                     type != PARAM_TYPE_TEXT;
  if (!keyed) {
    const EditValueC value = read_value(parameter, 0);
    if (type == PARAM_TYPE_TEXT) {
      return value.text;
    }
    if (type == PARAM_TYPE_FILE) {
      return file_reference(value.file);
    }
    return typed_numbers(parameter, value.numbers.data());
  }
  Json keys = Json::array();
  for (std::int32_t k = 0; k < controller->get_key_count(); ++k) {
    KeyC* key = controller->get_key(k);
    auto* value_key = dynamic_cast<ValueKeyC*>(key);
    if (value_key == nullptr) {
      continue;
    }
    // Alpha is preset to 1, and forced to 1 again below for a colour key with fewer than four
    // channels, so typed_numbers writes such a colour as three numbers.
    float values[4] = {0, 0, 0, 1};
    value_key->get_value(values);
    if (value_key->channel_count() < 4 && type == PARAM_TYPE_COLOR) {
      values[3] = 1.0f;
    }
    // A key reads [time, value, kind], for instance ["2b", 0.5, "smooth"], with the shape as an
    // optional fourth item.
    Json written = Json::array({time_json(key->get_time(), scene), typed_numbers(parameter, values),
                                key_kind(key->get_flags())});
    // The shape only where a key has one, so most keys stay three items long.
    Json shape = Json::object();
    const std::pair<const char*, float> fields[] = {
        {"tension", value_key->get_tension()}, {"continuity", value_key->get_continuity()},
        {"bias", value_key->get_bias()},       {"ease_in", value_key->get_ease_in()},
        {"ease_out", value_key->get_ease_out()}};
    for (const auto& [field, number] : fields) {
      if (number != 0.0f) {
        shape[field] = number_json(number);
      }
    }
    if (!shape.empty()) {
      written.push_back(std::move(shape));
    }
    keys.push_back(std::move(written));
  }
  Json result = Json::object();
  result["keys"] = std::move(keys);
  // Holding is what a missing "before" or "after" stands for, so only other modes are written.
  if (controller->get_before_mode() != RANGE_HOLD) {
    result["before"] = range_name(controller->get_before_mode());
  }
  if (controller->get_after_mode() != RANGE_HOLD) {
    result["after"] = range_name(controller->get_after_mode());
  }
  // The parameter's own value, which the keys hide, read as the dump reads it; the
  // writer leaves it out where it is the class's default.
  parameter->remove_flags(PARAM_FLAG_ANIMATED);
  // With the animated flag lifted, this reads the value underneath and not what the keys give at
  // time 0. The flag has to go back right after, since the parameter belongs to the live document
  // even though this method is const.
  const EditValueC own = read_value(parameter, 0);
  parameter->add_flags(PARAM_FLAG_ANIMATED);
  result["value"] = typed_numbers(parameter, own.numbers.data());
  return result;
}

Json ShortFormWriterC::scene_member(SceneC& scene, const std::string& key) const {
  if (key == "name") return scene.get_name();
  if (key == "size") return Json::array({scene.get_layout_width(), scene.get_layout_height()});
  if (key == "tempo") {
    // The bare number implies a subdivision of 4: 120 beats per minute reads 120 there, and [120,
    // 3] with a subdivision of 3.
    return scene.get_beat_subdivision() == 4
               ? Json(scene.get_beats_per_minute())
               : Json::array({scene.get_beats_per_minute(), scene.get_beat_subdivision()});
  }
  if (key == "length") return time_json(scene.get_length(), scene);
  if (key == "background") {
    const float* c = scene.get_background_colour();
    return c[3] == 1.0f ? numbers_json(c, 3) : numbers_json(c, 4);
  }
  if (key == "labels") {
    Json labels = Json::object();
    for (const SceneLabelC& label : scene.get_labels()) {
      labels[label.name] = time_json(label.time, scene);
    }
    return labels;
  }
  return kAbsent;
}

const std::map<std::pair<std::string, std::string>, Json>& ShortFormWriterC::defaults_of(
    EffectBaseC* effect, SceneC& scene) {
  const ClassIdentifierC id = effect->get_class_id();
  // Results are kept per class identifier, and an empty map means the class has not been read yet.
  auto& found = defaults_[{id.get_first(), id.get_second()}];
  if (!found.empty() || registry_ == nullptr) {
    return found;
  }
  ModulePtr<EffectBaseC> fresh(static_cast<EffectBaseC*>(registry_->create_instance(id)));
  // If the class cannot be created the map stays empty, so no parameter counts as a default and
  // none is left out for being one.
  if (fresh == nullptr) {
    return found;
  }
  for (std::int32_t g = 0; g < fresh->get_gizmo_count(); ++g) {
    GizmoBaseC* gizmo = fresh->get_gizmo(g);
    for (std::int32_t p = 0; gizmo != nullptr && p < gizmo->get_parameter_count(); ++p) {
      if (ParameterBaseC* parameter = gizmo->get_parameter(p)) {
        // Rendered by the same parameter_json as the live values, so that equality with a default
        // is a plain comparison of Json.
        found[{gizmo->get_name(), parameter->get_name()}] = parameter_json(parameter, scene);
      }
    }
  }
  return found;
}

Json ShortFormWriterC::effect_entry(EffectBaseC* effect, LayerC* layer, SceneC& scene) {
  const auto known = effects_.find(effect);
  // Beginning with the learnt entry carries over members this code does not handle.
  Json entry = known != effects_.end() ? known->second.entry : Json::object();
  const std::int32_t layer_length = segment_span(layer->get_time_segment(), scene.get_length());
  if (!entry.contains("class")) {
    entry["class"] = project_build::trimmed(effect->get_class_name());
  }
  const Json name = effect->get_name();
  const bool fresh = known == effects_.end();
  // A new effect gets a name only if it has one. A known effect gets it only if it changed since
  // learning, which includes being cleared.
  if ((fresh && !name.get<std::string>().empty()) || (!fresh && name != known->second.name)) {
    entry["name"] = name;
  }
  write_segment(entry, effect->get_time_segment(), layer_length, fresh ? nullptr : &known->second.segment,
                fresh ? kAbsent : known->second.from, fresh ? kAbsent : known->second.to, scene);
  const auto& defaults = defaults_of(effect, scene);
  for (std::int32_t g = 0; g < effect->get_gizmo_count(); ++g) {
    GizmoBaseC* gizmo = effect->get_gizmo(g);
    for (std::int32_t p = 0; gizmo != nullptr && p < gizmo->get_parameter_count(); ++p) {
      ParameterBaseC* parameter = gizmo->get_parameter(p);
      if (parameter == nullptr) {
        continue;
      }
      const Json now = parameter_json(parameter, scene);
      const auto was = parameters_.find(parameter);
      // Nothing to do: either the entry already holds this value, or the text left it out and it
      // still holds.
      if (was != parameters_.end() && was->second == now) {
        continue;  // as the text had it
      }
      // Each contains test guards the lookup after it, since indexing a missing key would add it
      // to the entry.
      const bool written = entry.contains("params") && entry["params"].contains(gizmo->get_name()) &&
                           entry["params"][gizmo->get_name()].contains(parameter->get_name());
      const auto standard = defaults.find({gizmo->get_name(), parameter->get_name()});
      // A default is left out only if the text does not mention the parameter. One that is written
      // and then set back to its default must be written again, or the old value would stay in the
      // text.
      if (!written && standard != defaults.end() && standard->second == now) {
        continue;
      }
      Json shown = now;
      // For a keyed parameter whose underlying value is the class default, say 1, {"keys": [...],
      // "value": 1} is shortened to {"keys": [...]}.
      if (shown.is_object() && shown.contains("value") && standard != defaults.end() &&
          standard->second == shown["value"]) {
        shown.erase("value");
      }
      entry["params"][gizmo->get_name()][parameter->get_name()] = std::move(shown);
    }
  }
  return entry;
}

Json ShortFormWriterC::layer_entry(LayerC* layer, SceneC& scene) {
  const auto known = layers_.find(layer);
  Json entry = known != layers_.end() ? known->second.entry : Json::object();
  const bool fresh = known == layers_.end();
  const Json name = layer->get_name();
  if ((fresh && !name.get<std::string>().empty()) || (!fresh && name != known->second.name)) {
    entry["name"] = name;
  }
  write_segment(entry, layer->get_time_segment(), scene.get_length(), fresh ? nullptr : &known->second.segment,
                fresh ? kAbsent : known->second.from, fresh ? kAbsent : known->second.to, scene);
  // The list is built anew from the live effects in their present order. A removed effect drops
  // out, and a moved one takes its entry along because that is found by pointer.
  Json effects = Json::array();
  for (u32 e = 0; e < layer->get_effect_count(); ++e) {
    if (EffectBaseC* effect = layer->get_effect(e)) {
      effects.push_back(effect_entry(effect, layer, scene));
    }
  }
  // An empty list is written only if the text had the member, so a layer without effects does not
  // gain one but does lose its old contents.
  if (!effects.empty() || entry.contains("effects")) {
    entry["effects"] = std::move(effects);
  }
  return entry;
}

Json ShortFormWriterC::files_json(DocumentC& document) {
  FileListC* files = document.get_file_list();
  std::set<FileHandleC*> present;
  for (std::uint32_t f = 0; f < files->get_file_count(); ++f) {
    present.insert(files->get_file(f));
  }
  // Only entries tied to a handle can be dropped. One that matched no file at learning is absent
  // from file_entries_ and so stays in the text.
  std::set<std::size_t> removed;
  for (const auto& [handle, index] : file_entries_) {
    if (present.count(handle) == 0) {
      removed.insert(index);
    }
  }
  std::map<std::size_t, FileHandleC*> nested_at;
  for (const auto& [handle, index] : file_entries_) {
    // present is tested before nested_scene_of because a handle that has left the document must
    // not be followed; until then pointers are only compared.
    if (nested_members_.count(handle) != 0 || (present.count(handle) != 0 && nested_scene_of(handle) != nullptr)) {
      nested_at[index] = handle;
    }
  }
  Json out = Json::array();
  if (const Json* entries = project_build::member(project_, "files"); entries && entries->is_array()) {
    for (std::size_t i = 0; i < entries->size(); ++i) {
      if (removed.count(i) != 0) {
        continue;
      }
      const auto nested = nested_at.find(i);
      out.push_back(nested != nested_at.end() ? nested_entry((*entries)[i], nested->second) : (*entries)[i]);
    }
  }
  // Added files follow the text's own entries in the order they were added, so the existing ones
  // keep their places.
  for (const auto& [handle, entry] : added_files_) {
    if (present.count(handle) != 0) {
      out.push_back(entry.contains("scene") ? nested_entry(entry, handle) : entry);
    }
  }
  return out;
}

// The entry comes in as a copy, so filling it in leaves project_ and added_files_ as they were.
Json ShortFormWriterC::nested_entry(Json entry, FileHandleC* handle) {
  SceneC* nested = nested_scene_of(handle);
  if (nested == nullptr || !entry.contains("scene") || !entry["scene"].is_object()) {
    return entry;
  }
  Json& settings = entry["scene"];
  const auto learnt = nested_members_.find(handle);
  for (const char* key : {"name", "size", "tempo", "length", "background", "labels"}) {
    const Json now = scene_member(*nested, key);
    // A learnt scene is compared with its record, which keeps the text's spelling of unchanged
    // members. Any other scene is compared with its settings, and missing members are filled in.
    const bool changed = learnt != nested_members_.end() ? now != learnt->second[key]
                                                         : !settings.contains(key) || settings[key] != now;
    // A scene the editor added has no labels until it is given some.
    if (changed && !(learnt == nested_members_.end() && key == std::string("labels") && now.empty())) {
      settings[key] = now;
    }
  }
  Json layers = layers_json(*nested);
  if (!layers.empty() || settings.contains("layers")) {
    settings["layers"] = std::move(layers);
  }
  return entry;
}

Json ShortFormWriterC::layers_json(SceneC& scene) {
  Json layers = Json::array();
  for (u32 l = 0; l < scene.get_layer_count(); ++l) {
    // Entries follow the scene's layer order, so reordering layers reorders the text while each
    // keeps its own members.
    if (LayerC* layer = scene.get_layer(l)) {
      layers.push_back(layer_entry(layer, scene));
    }
  }
  return layers;
}

Json ShortFormWriterC::write(DocumentC& document) {
  SceneC& scene = *document.get_scene();
  // Working on a copy keeps members of the text unknown to this code, and leaves the learnt text
  // as it was for a further call.
  Json out = project_;
  for (const auto& [key, was] : scene_members_) {
    const Json now = scene_member(scene, key);
    // "length" is written even when unchanged if the text left it out; the other members appear
    // only once they differ from what was learnt.
    if (now != was || (!out.contains(key) && key == "length")) {
      out[key] = now;
    }
  }
  Json files = files_json(document);
  if (!files.empty() || out.contains("files")) {
    out["files"] = std::move(files);
  }
  // Unlike "files", "layers" is written even when the list is empty.
  out["layers"] = layers_json(scene);
  return out;
}
