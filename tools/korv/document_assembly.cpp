/*
 * Builds a document in memory from the values of a project text and turns it into bytes. Callers
 * add files, layers, segments, controllers and parameter values while the object gathers warnings
 * and file references still to be resolved. Those references come from stored bytes as plain
 * indexes, so they can be pointed at handles only once the file list is filled; finish does that
 * first, then writes, loads the result into a second document and writes that one. Bad input is
 * reported through fail with the path of the offending value, and the code after such a call
 * relies on fail not returning.
 */
#include "tools/korv/document_assembly.h"

#include <algorithm>

#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/time_segment.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"
#include "animation/plugin/class_desc.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/document/document_writer.h"
#include "engine/document/layer.h"
#include "engine/registry/class_registry.h"
#include "platform/printable_text.h"

namespace fs = std::filesystem;

namespace project_build {

// Int, float, text and file parameters fall to the default of one channel, and so does a type not
// known here.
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

// Text has no case and so gets CONTROLLER_NONE, which ensure_controller reports as a parameter
// that cannot be animated.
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

// The match runs one way: a scene class satisfies a wish for an importer, but a plain importer
// does not satisfy a wish for a scene.
bool kind_matches(std::int32_t type, std::int32_t wanted) {
  if (wanted == CLASS_TYPE_IMPORTER) {
    return type == CLASS_TYPE_IMPORTER || type == CLASS_TYPE_SCENE ||
           type == CLASS_TYPE_SCENE_TO_IMAGE;
  }
  return type == wanted;
}

// "scene.wzr (WZR 3D Scene)", or "a Scene file" for one read from no file.
std::string file_description(FileHandleC* handle) {
  // A handle without an importer is described as a folder, by the handle's own name.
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

// The comparison is exact, letter case included. The first match wins, and null means that no
// parameter has the name.
ParameterBaseC* parameter_named(GizmoBaseC* gizmo, const std::string& name) {
  for (i32 i = 0; i < gizmo->get_parameter_count(); ++i) {
    ParameterBaseC* parameter = gizmo->get_parameter(i);
    if (parameter != nullptr && name == parameter->get_name()) {
      return parameter;
    }
  }
  return nullptr;
}

DocumentAssemblyC::DocumentAssemblyC(ClassRegistryC& registry, fs::path folder)
    : registry_(registry), folder_(std::move(folder)) {}

FileHandleC* DocumentAssemblyC::add_file(ModulePtr<ImportableBaseC> importer) {
  FileHandleC* handle = document_.get_file_list()->add_file(importer.get(), 0);
  // Ownership is given up only after the list made a handle. Releasing earlier would leak a
  // refused importer; not releasing here would leave it with two owners.
  if (handle != nullptr) {
    importer.release();
  }
  return handle;
}

// The creator text: ours when the text has none, no record for null.
void DocumentAssemblyC::read_creator(const Json& project) {
  if (const Json* creator = member(project, "creator")) {
    if (creator->is_null()) {
      document_.clear_creator();
    } else {
      document_.set_creator(stored_text(*creator, "$.creator"));
    }
  }
}

// Marks are stored relative to the offset.
void DocumentAssemblyC::set_segment(TimeSegmentC* segment, std::int32_t offset,
                                    const std::vector<std::int32_t>& marks, const std::string& path) {
  // Both checks run before the segment is touched, so marks that are refused do not cost it its
  // old ones.
  if (marks.size() > kMaxKeys) {
    fail(path, "too many marks");
  }
  for (std::size_t i = 1; i < marks.size(); ++i) {
    // Equal neighbours pass: 0, 10, 10 is accepted, while 0, 10, 5 fails at index 2.
    if (marks[i] < marks[i - 1]) {
      fail(item_path(path, i), "expected the marks in time order");
    }
  }
  while (segment->get_key_count() > 0) {
    segment->delete_key(0);
  }
  segment->set_offset(offset);
  for (std::int32_t mark : marks) {
    // add_key gets the mark plus the offset: offset 100 and mark 50 give 150. The sum is made in
    // 64 bits because overflow of a signed 32-bit sum would be undefined.
    segment->add_key(static_cast<std::int32_t>(static_cast<std::int64_t>(mark) + offset));
  }
}

ControllerC* DocumentAssemblyC::ensure_controller(ParameterBaseC* parameter, const std::string& path) {
  // An existing controller is returned as it is, with the keys it already has.
  if (ControllerC* controller = parameter->get_controller()) {
    return controller;
  }
  const i32 type = controller_type_of(parameter->get_type());
  ModulePtr<ControllerC> controller(type != CONTROLLER_NONE ? ControllerC::create_new(type) : nullptr);
  if (controller == nullptr) {
    fail(path, "the parameter cannot be animated");
  }
  // The ModulePtr owns the new controller up to this call; release then leaves it to the
  // parameter.
  parameter->set_controller(controller.get());
  return controller.release();
}

LayerC* DocumentAssemblyC::add_layer(SceneC& scene, const std::string& path) {
  ModulePtr<LayerC> layer(LayerC::create_new(&scene));
  if (layer == nullptr) {
    fail(path, "the layer could not be made");
  }
  scene.add_layer(layer.get());
  return layer.release();
}

void DocumentAssemblyC::clear_keys(ControllerC* controller) {
  // Deleting the first key moves the rest down, so index 0 stays valid until the count reaches
  // zero.
  while (controller->get_key_count() > 0) {
    controller->delete_key(0);
  }
}

// An int is a number or, for a parameter with labels, one of their names; a name
// that differs only in letter case from exactly one label is that label.
i32 DocumentAssemblyC::int_value(ParameterBaseC* parameter, const Json& value, const std::string& path) {
  // Text for a parameter without labels, or one that is not an IntParamC, skips the label search
  // and goes to int32_at like a number.
  auto* integer = dynamic_cast<IntParamC*>(parameter);
  if (value.is_string() && integer != nullptr && integer->get_label_count() > 0) {
    const std::string text = value.get<std::string>();
    std::vector<std::string> names;
    std::vector<i32> likely;
    for (i32 i = 0; i < integer->get_label_count(); ++i) {
      const std::string name = integer->get_label_name(i);
      // An exact match returns at once, even when an earlier label differed only in case. With the
      // labels "On" and "ON", the text "ON" is the second one, while "on" fits both and fails.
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
    // This local string hides the function quoted() inside the block.
    std::string quoted;
    for (const std::string& name : names) {
      quoted += std::string(quoted.empty() ? "" : ", ") + "\"" + name + "\"";
    }
    fail(path, "expected a whole number or one of " + quoted + likely_names(text, names));
  }
  return int32_at(value, path);
}

void DocumentAssemblyC::set_value(ParameterBaseC* parameter, const Json& value, const std::string& path,
                                  ValueFormC& form) {
  // The type chooses the case and the dynamic_cast confirms the class behind it. If the two
  // disagree, the case breaks out to the fail at the end, which also takes types without a case.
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
        // Four elements are read without a size check, so a form's colour_value must return at
        // least four, supplying alpha itself when the text leaves it out.
        const auto v = form.colour_value(value, path);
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
        FileHandleC* file = form.file_value(value, path);
        p->set_file(0, file);
        // Reading the file back shows whether the parameter accepted it. A refused file is a
        // warning and the build goes on; a null file is a wish for none and brings no warning.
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
std::string DocumentAssemblyC::accepted_files(FileParamC* parameter) {
  const ClassIdentifierC class_filter = parameter->get_class_filter();
  const u32 super_filter = parameter->get_super_class_filter().get_id();
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < registry_.get_class_count(); ++i) {
    PluginClass::ClassDescC* desc = registry_.get_classdesc_at(static_cast<u32>(i));
    // A super class filter of 0 and a default class identifier each mean no restriction. Asking
    // kind_matches for importers lets scene classes through as well.
    if (desc == nullptr || !kind_matches(desc->get_class_type(), CLASS_TYPE_IMPORTER) ||
        (super_filter != 0 && desc->get_super_class_id().get_id() != super_filter) ||
        (!(class_filter == ClassIdentifierC()) && !(desc->get_class_id() == class_filter))) {
      continue;
    }
    names.push_back(trimmed(desc->get_class_name()));
  }
  return names.empty() ? "no loaded class's files" : joined(names) + " files";
}

void DocumentAssemblyC::keep_patches(MemoryChunkLoaderC& loader, const std::string& path) {
  for (u32 i = 0; i < loader.get_file_handle_patch_count(); ++i) {
    // The location and index are copied out of the loader, but the slot that location points at
    // must still exist when apply_patches writes to it.
    patches_.push_back(
        {loader.get_file_handle_patch_location(i), loader.get_file_handle_patch_index(i), path});
  }
}

// File references read from stored bytes point at the document's handles.
void DocumentAssemblyC::apply_patches() {
  FileListC* files = document_.get_file_list();
  for (const PatchC& patch : patches_) {
    // With three files the indexes 0 to 2 are valid and 3 fails, naming the path whose bytes held
    // it.
    if (patch.location == nullptr || patch.index >= files->get_file_count()) {
      fail(patch.path, "the stored bytes refer to file " + std::to_string(patch.index) +
                           ", which $.files does not have");
    }
    *patch.location = files->get_file(patch.index);
  }
  // Emptying the list makes a second call do nothing, so finish may follow an earlier
  // apply_patches.
  patches_.clear();
}

// Entries are matched to files by position, so a file without flags must add its empty entry too,
// or the flags after it would land on the wrong files.
void DocumentAssemblyC::keep_file_flags(std::optional<u32> flags) { stored_file_flags_.push_back(flags); }

std::vector<std::uint8_t> DocumentAssemblyC::finish() {
  // Must come before the writing, so that the document is written with its file references in
  // place.
  apply_patches();
  std::vector<std::uint8_t> bytes = write_document_to_memory(document_);
  if (bytes.empty()) {
    fail("$", "the document could not be written");
  }
  // What was built must load as the player loads it. The document is written once
  // more from what was loaded: saving brings some objects' state up to time 0 (scene
  // items evaluate their tracks), and the second writing is the stable form that
  // load and write give back byte for byte.
  DocumentC check;
  // The callback does nothing; load errors are taken from the report instead, of which the first
  // goes into the message.
  check.set_message_box([](const char*, const char*) {});
  const DocumentLoadReportC report =
      check.load_memory(bytes.data(), static_cast<u32>(bytes.size()), &registry_);
  if (report.result != CHUNK_OK) {
    fail("$", "the built document does not load (result " + std::to_string(report.result) + ")" +
                  (report.errors.empty() ? "" : ": " + report.errors.front()));
  }
  // The file records' flags of the dump form, which a new document would not keep.
  FileListC* checked_files = check.get_file_list();
  // Runs to the end of the shorter list. When keep_file_flags was never called, the list is empty
  // and the loaded flags stay as they are.
  for (std::size_t i = 0; i < stored_file_flags_.size() && i < checked_files->get_file_count(); ++i) {
    if (stored_file_flags_[i]) {
      // Set on the loaded copy, before the second writing, because the bytes returned are made
      // from that copy and not from document_.
      checked_files->get_file(static_cast<u32>(i))->set_flags(*stored_file_flags_[i]);
    }
  }
  std::vector<std::uint8_t> stable = write_document_to_memory(check);
  if (stable.empty()) {
    fail("$", "the document could not be written");
  }
  return stable;
}

}  // namespace project_build
