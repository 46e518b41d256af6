// The layout of a document's file record (DOCUMENT_CHUNK_FILE), written once for the
// two that read it: the document reader and korv's chunk tree. From the second record
// version on it starts with the flags and the parent folder's index; then a folder's
// name, or the class identifier and class name of the importer whose own record follows.
#pragma once

#include <cstdint>
#include <string>

#include "animation/plugin/class_id.h"
#include "engine/document/document_format.h"

struct FileRecordHeadC {
  bool has_flags = false;  // the record's version stores flags and parent
  std::uint32_t flags = 0;
  std::int32_t parent = -1;
  // The folder's name, or the importer's class name.
  std::string name;
  ClassIdentifierC importer_class;

  bool is_folder() const { return (flags & FILE_RECORD_FOLDER) != 0; }
};

// Where reading the head stopped: at the part that ran out or was refused, or complete.
enum class FileRecordPartC { flags, folder_name, importer_class, complete };

// Reads the head of a record of version from fields, which reads one field of each kind
// (bool u32(std::uint32_t&), bool i32(std::int32_t&), bool text(std::string&) and
// bool class_id(ClassIdentifierC&)) and is false when it cannot. A field that was read
// is in head also when a later one stops the reading.
template <typename Fields>
FileRecordPartC read_file_record_head(Fields& fields, std::uint32_t version, FileRecordHeadC& head) {
  head.has_flags = version != kFileRecordVersionWithoutFlags;
  if (head.has_flags && !(fields.u32(head.flags) && fields.i32(head.parent))) {
    return FileRecordPartC::flags;
  }
  if (head.is_folder()) {
    return fields.text(head.name) ? FileRecordPartC::complete : FileRecordPartC::folder_name;
  }
  return fields.class_id(head.importer_class) && fields.text(head.name) ? FileRecordPartC::complete
                                                                         : FileRecordPartC::importer_class;
}
