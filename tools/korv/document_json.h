// The loaded document as the toolbox prints it: `korv dump` (every record, object and
// key) and `korv eval` (the effects one frame evaluates, with their parameter values).
// The forms are described in docs/korv.md.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/document/document.h"
#include "tools/korv/json_value.h"

class ClassRegistryC;
class FileHandleC;
class JsonSinkC;
class ParameterBaseC;

// File references are written as file indexes: a handle's position in the file list.
class FileIndexC {
 public:
  explicit FileIndexC(FileListC* files);
  // The index, or null for no file or a handle the list does not hold.
  JsonValueC reference(FileHandleC* handle) const;

 private:
  std::unordered_map<const FileHandleC*, std::uint32_t> indexes_;
};

JsonValueC class_id_json(const ClassIdentifierC& id);
// "int", "float", "vector2", "vector3", "color", "text", "file"; "unknown" otherwise.
const char* parameter_type_name(std::int32_t type);

// An int parameter's labels as "labels": [{"value", "name"}], when it has any.
void add_labels_json(JsonValueC& json, ParameterBaseC* parameter);
// The parameter's value at time, read as an effect reads it (get_val, get_file): an
// int, a float, [x, y], [x, y, z], [r, g, b, a], a string, or a file index (null when
// none). Null when the parameter is not of the class its type number names.
JsonValueC parameter_value(ParameterBaseC* parameter, std::int32_t time, const FileIndexC& files);

// Hands what `korv dump` shows of a loaded document to out, as members of its open
// object: creator, host state, music, default device, devices, files and scene. One
// key, file entry or label at a time, so a sink that streams holds no more.
void write_document_json(JsonSinkC& out, DocumentC& document);

// The effects a frame at scene time evaluates, in the frame's order.
JsonValueC eval_json(DocumentC& document, std::int32_t time);
