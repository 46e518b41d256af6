// korv edit saves the project text in the short form (docs/authoring.md) and keeps it
// the text its maker wrote: what the editor did not change stays as written, member
// for member, and what it changed is written in one canonical form. So one change in
// the editor changes a few lines of the text. The writer learns, when the project is
// opened, which text each layer, effect, file and parameter of the built document came
// from, and how each read then; saving compares each with how it reads now.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "animation/plugin/class_id.h"
#include "tools/korv/project_text.h"

class ClassRegistryC;
class DocumentC;
class EffectBaseC;
class FileHandleC;
class LayerC;
class ParameterBaseC;
class SceneC;

class ShortFormWriterC {
 public:
  using Json = project_build::Json;

  // project is the text the document was built from (an empty object for a document
  // opened as it is); folder is where its relative paths start.
  // file_positions says, per entry of the text's "files", which file of the document
  // it made (-1: none): how the nested scenes' layers are found in the text.
  void learn(const Json& project, DocumentC& document, ClassRegistryC& registry,
             const std::string& folder, const std::vector<std::int32_t>& file_positions = {});
  // The project text for the document as it is now.
  Json write(DocumentC& document);
  // How the text names a file the editor added; the name is made unique.
  std::string name_new_file(FileHandleC* handle, const std::string& path);
  // The same for a nested scene the editor added: written with its settings.
  std::string name_new_scene(FileHandleC* handle, const std::string& name, SceneC& scene);
  // The name a file parameter's value is written with (null: no file).
  Json file_reference(FileHandleC* handle) const;
  // The value a parameter is written with: a plain value or {"keys": ...}.
  Json parameter_json(ParameterBaseC* parameter, SceneC& scene) const;

 private:
  struct LayerTextC {
    Json entry;
    Json name, from, to;
    Json segment;  // offset and marks when learnt
  };
  struct EffectTextC {
    Json entry;
    Json name, from, to;
    Json segment;
  };
  Json scene_member(SceneC& scene, const std::string& key) const;
  Json layer_entry(LayerC* layer, SceneC& scene);
  Json effect_entry(EffectBaseC* effect, LayerC* layer, SceneC& scene);
  Json files_json(DocumentC& document);
  // The files of a document opened without its text, as entries of "files".
  Json document_files(DocumentC& document);
  // A fresh effect of the class reads every parameter as the class's default.
  const std::map<std::pair<std::string, std::string>, Json>& defaults_of(EffectBaseC* effect,
                                                                        SceneC& scene);
  void learn_names(const Json& layers, SceneC& scene);
  // What the text says of the scene's layers (null: nothing), layer by layer.
  void learn_layers(const Json* layers, SceneC& scene);
  // The scene's layers as the text is to say them.
  Json layers_json(SceneC& scene);
  // A nested scene's entry of "files" with its layers and settings as they are now.
  Json nested_entry(Json entry, FileHandleC* handle);

  Json project_ = Json::object();
  ClassRegistryC* registry_ = nullptr;
  std::string folder_;
  std::map<std::string, Json> scene_members_;
  std::unordered_map<LayerC*, LayerTextC> layers_;
  std::unordered_map<EffectBaseC*, EffectTextC> effects_;
  std::unordered_map<ParameterBaseC*, Json> parameters_;
  // The settings of each nested scene the text has, as they read when learnt.
  std::unordered_map<FileHandleC*, std::map<std::string, Json>> nested_members_;
  // Which entry of the text's "files" made the handle.
  std::unordered_map<FileHandleC*, std::size_t> file_entries_;
  std::unordered_map<FileHandleC*, std::string> names_;
  std::vector<std::pair<FileHandleC*, Json>> added_files_;
  std::map<std::pair<std::uint32_t, std::uint32_t>,
           std::map<std::pair<std::string, std::string>, Json>>
      defaults_;
};

// A time as the short form writes it: "32b" on a whole beat, else ticks.
project_build::Json time_json(std::int32_t ticks, SceneC& scene);
// A float with the fewest digits that read back as it (320 for 320.0f, 0.1 for 0.1f).
project_build::Json number_json(float value);
