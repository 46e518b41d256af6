// The editing host's side of an import: importers' load_file and the file list's
// reload_file and replace_file receive it. It turns paths that a file refers to (the
// textures of a 3D scene) into file handles of the document, and is told about
// importers that editing operations create, and hears why a load_file failed. The
// player never passes one.
#pragma once

#include <cstdint>

#include "animation/plugin/class_id.h"

class FileHandleC;
class ImportableBaseC;

class ImportInterfaceC {
 public:
  // The document's handle for path, importing the file when the document has none
  // yet; only importers of family super_filter and class class_filter qualify
  // ((0, 0) and 0 take any). Null when the file cannot be had.
  virtual FileHandleC* request_file(const char* path, const SuperClassIdC& super_filter,
                                    const ClassIdentifierC& class_filter) = 0;
  // Told about an importer an editing operation created (kind 1 from reload and replace).
  virtual void importer_created(ImportableBaseC* importable, std::int32_t kind) = 0;
  // Told, by an importer whose load_file is about to return false, why: one line such
  // as "not a PNG file" or "the file is empty". Text from the file in it is already
  // made printable. Hosts that do not ask may ignore it.
  virtual void load_failed(ImportableBaseC* importable, const char* reason) {
    (void)importable;
    (void)reason;
  }

 protected:
  // Owned by the host; never deleted through this interface.
  ~ImportInterfaceC() = default;
};
