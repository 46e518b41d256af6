// Writes a whole document: the magic, the creator text (0x3000), the editing host's
// state (0x6000) when the document has one, the music file name (0x4000), one device
// record per device (0x5000), one file record per file handle (0x1000, folders with
// their parent indexes) and the scene (0x2000). Every handle's file index is set to its
// position first, so parameters and keys store the right indexes. A document that was
// read keeps its creator text, its host state and its file records' flags; a new one
// gets ours. What read_document loads from the result writes the same bytes again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animation/chunk/chunk_saver.h"

class DocumentC;

// Opens saver with the document magic (file_name is passed on; memory writers ignore
// it), writes the document and closes the saver. Returns the first failing status: 5
// also when a file handle that is not a folder has no importer (such a record could
// not be read back).
u32 write_document(DocumentC& document, ChunkSaverC* saver, const char* file_name = nullptr);

// The whole document as bytes; empty when writing failed.
std::vector<std::uint8_t> write_document_to_memory(DocumentC& document);
