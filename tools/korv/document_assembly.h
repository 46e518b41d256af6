// The document a project text becomes, as korv build's two forms (dump_form.h,
// short_form.h) put it together: the registry that creates every object, the document
// that takes each one over, what both forms set the same way (segments, controllers,
// parameter values, the creator), the warnings and inputs gathered on the way, and the
// last step that writes the document and checks that it loads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "animation/object/module_object.h"
#include "engine/document/document.h"
#include "tools/korv/project_text.h"

class ClassRegistryC;
class ControllerC;
class FileHandleC;
class FileParamC;
class GizmoBaseC;
class ImportableBaseC;
class LayerC;
class MemoryChunkLoaderC;
class ParameterBaseC;
class TimeSegmentC;

namespace project_build {

// Keys per controller and marks per segment a project may ask for.
inline constexpr std::size_t kMaxKeys = 1u << 20;

// What the two forms write differently in a parameter's value: a file reference (an
// index of the file list or a file's name) and a colour (always four numbers, or
// three with alpha left out).
class ValueFormC {
 public:
  virtual FileHandleC* file_value(const Json& value, const std::string& path) = 0;
  virtual std::vector<float> colour_value(const Json& value, const std::string& path) = 0;

 protected:
  ~ValueFormC() = default;
};

// Channels a parameter of the type has (1 for those with one value).
std::size_t channels_of(std::int32_t type);
// The controller type that animates a parameter of the type, CONTROLLER_NONE if none.
std::int32_t controller_type_of(std::int32_t param_type);
// Whether a class of type is what a form asks for by kind (importers include scenes).
bool kind_matches(std::int32_t type, std::int32_t wanted);
// "scene.wzr (WZR 3D Scene)", or "a Scene file" for one read from no file.
std::string file_description(FileHandleC* handle);
ParameterBaseC* parameter_named(GizmoBaseC* gizmo, const std::string& name);

class DocumentAssemblyC {
 public:
  DocumentAssemblyC(ClassRegistryC& registry, std::filesystem::path folder);

  ClassRegistryC& registry() { return registry_; }
  // Where relative file paths start.
  const std::filesystem::path& folder() const { return folder_; }
  DocumentC& document() { return document_; }

  // The file list takes the importer, and becomes its owner, only when it made a handle
  // for it; null otherwise, and the importer is released with its owner.
  FileHandleC* add_file(ModulePtr<ImportableBaseC> importer);

  // The creator text: ours when the text has none, no record for null.
  void read_creator(const Json& project);
  // Marks are stored relative to the offset.
  void set_segment(TimeSegmentC* segment, std::int32_t offset,
                   const std::vector<std::int32_t>& marks, const std::string& path);
  // The parameter's controller, a new one when it has none.
  ControllerC* ensure_controller(ParameterBaseC* parameter, const std::string& path);
  // A new last layer of the scene, which owns it.
  static LayerC* add_layer(SceneC& scene, const std::string& path);
  static void clear_keys(ControllerC* controller);
  // An int is a number or, for a parameter with labels, one of their names.
  static std::int32_t int_value(ParameterBaseC* parameter, const Json& value,
                                const std::string& path);
  // Sets the parameter's own value, files and colours as form reads them.
  void set_value(ParameterBaseC* parameter, const Json& value, const std::string& path,
                 ValueFormC& form);
  // The loaded importer classes a file parameter's filters let through.
  std::string accepted_files(FileParamC* parameter);

  // File references that stored bytes read through loader hold: pointed at the
  // document's handles by apply_patches, once the files they name exist.
  void keep_patches(MemoryChunkLoaderC& loader, const std::string& path);
  void apply_patches();
  // The flags the next file's record is to carry, when the text says (the dump form).
  void keep_file_flags(std::optional<std::uint32_t> flags);

  void warn(std::string warning) { warnings_.push_back(std::move(warning)); }
  void add_input(std::string input) { inputs_.push_back(std::move(input)); }
  // What the scene converter filled in ("scene.ase: camera: ...").
  void note_fill_in(std::string line) { fill_ins_.push_back(std::move(line)); }
  const std::vector<std::string>& fill_ins() const { return fill_ins_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  const std::vector<std::string>& inputs() const { return inputs_; }
  // Per entry of the short form's "files": the index in the file list of the file it
  // made (-1: none).
  void set_file_positions(std::vector<std::int32_t> positions) { file_positions_ = std::move(positions); }
  const std::vector<std::int32_t>& file_positions() const { return file_positions_; }

  // The document's bytes: written, loaded as the player loads it and written again.
  std::vector<std::uint8_t> finish();

 private:
  struct PatchC {
    FileHandleC** location;
    std::uint32_t index;
    std::string path;
  };

  ClassRegistryC& registry_;
  std::filesystem::path folder_;
  DocumentC document_;
  std::vector<PatchC> patches_;
  // One per file of the dump form: the flags its record is to carry, when the text says.
  std::vector<std::optional<std::uint32_t>> stored_file_flags_;
  std::vector<std::string> warnings_;
  std::vector<std::string> fill_ins_;
  // Every file looked for, found or not, read or refused: what a watch looks at.
  std::vector<std::string> inputs_;
  std::vector<std::int32_t> file_positions_;
};

}  // namespace project_build
