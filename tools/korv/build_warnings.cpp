#include "tools/korv/build_warnings.h"

#include <algorithm>
#include <map>

#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/params/file_param.h"
#include "animation/params/int_param.h"
#include "animation/params/parameter_base.h"
#include "platform/printable_text.h"
#include "tools/korv/json_value.h"
#include "tools/korv/scene_notes.h"

namespace fs = std::filesystem;

namespace project_build {
namespace {

// Numbers as the dump writes them: one, or a list.
std::string numbers_text(const float* values, std::size_t count) {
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

}  // namespace

// The music is looked for by its file name beside the document that names it (korv
// render), or in the folder the player runs in: the project's folder is that place.
void note_music(DocumentAssemblyC& assembly, const std::string& name) {
  const std::size_t separator = name.find_last_of("/\\");
  const std::string bare = separator == std::string::npos ? name : name.substr(separator + 1);
  if (bare.empty()) {
    return;
  }
  std::error_code error;
  if (bare == "." || bare == ".." || !fs::is_regular_file(assembly.folder() / bare, error)) {
    assembly.warn("$.music: no file " + quoted(bare) + " beside the project");
  }
}

// Files are referred to by name and the first of a name is taken.
void note_duplicate_names(DocumentAssemblyC& assembly, const Json& files) {
  std::map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Json* name = files[i].is_object() ? member(files[i], "name") : nullptr;
    if (name == nullptr || !name->is_string()) {
      continue;
    }
    const auto [found, added] = first.emplace(name->get<std::string>(), i);
    if (!added) {
      assembly.warn(item_path("$.files", i) + ".name: " + quoted(found->first) + " is also the name of " +
                    item_path("$.files", found->second) + ", which is the one used");
    }
  }
}

// Mesh nodes without a material are drawn in none of a 3D scene effect's modes.
void note_nodes_without_material(DocumentAssemblyC& assembly, EffectBaseC* effect, const std::string& path) {
  for (i32 g = 0; g < effect->get_gizmo_count(); ++g) {
    GizmoBaseC* gizmo = effect->get_gizmo(g);
    for (i32 p = 0; gizmo != nullptr && p < gizmo->get_parameter_count(); ++p) {
      auto* file = dynamic_cast<FileParamC*>(gizmo->get_parameter(p));
      FileHandleC* handle = file != nullptr ? file->get_file(0) : nullptr;
      const std::vector<std::string> nodes =
          nodes_without_material(assembly.registry(), handle != nullptr ? handle->get_importable() : nullptr);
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
      assembly.warn(path + ": " + std::to_string(nodes.size()) + " node" + (nodes.size() == 1 ? "" : "s") +
                    " of " + file_description(handle) + " without a material, which every drawing mode" +
                    mode + " needs, will not be drawn: " + names);
    }
  }
}

// A scene effect chooses its camera with an int parameter "Camera" whose labels name
// the cameras of the file beside it; with a file and no label, there is no camera to
// draw the scene through.
void note_missing_camera(DocumentAssemblyC& assembly, EffectBaseC* effect, const std::string& path) {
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
        assembly.warn(path + ": the scene " + file_description(handle) + " has no camera: the " +
                      trimmed(effect->get_class_name()) + " draws nothing of it");
        return;
      }
    }
  }
}

// What will not be used as written: a value outside the parameter's range (clamped
// when set or read) and a number that none of an int parameter's labels names.
void note_value(DocumentAssemblyC& assembly, ParameterBaseC* parameter, const std::vector<float>& given,
                const std::string& path, const char* becomes) {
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
    assembly.warn(path + ": " + note);
  }
}

}  // namespace project_build
