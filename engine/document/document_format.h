// The document's stored form as the reader, the writer and the tools name it: the
// magic, the top-level record ids and versions, the scene and layer records, and the
// default graphics device. Kept in one place so the writer produces exactly what the
// reader accepts.
#pragma once

#include <cstdint>
#include <string>

#include "animation/chunk/chunk_loader.h"
#include "animation/device/graphics_device.h"
#include "animation/plugin/class_id.h"

inline constexpr char kDocumentMagic[] = "VARNO|KORVALIN";
inline constexpr u32 kDocumentMagicLength = 14;

// Top-level records; all written with kDocumentChunkVersion, and accepted up to it.
inline constexpr u32 DOCUMENT_CHUNK_FILE = 0x1000;
inline constexpr u32 DOCUMENT_CHUNK_SCENE = 0x2000;
inline constexpr u32 DOCUMENT_CHUNK_CREATOR = 0x3000;
inline constexpr u32 DOCUMENT_CHUNK_MUSIC = 0x4000;
inline constexpr u32 DOCUMENT_CHUNK_DEVICE = 0x5000;
inline constexpr u32 DOCUMENT_CHUNK_HOST_STATE = 0x6000;
inline constexpr u32 kDocumentChunkVersion = 0x10001;
// The oldest file record: class identifier and name only, no flags and no parent.
inline constexpr u32 kFileRecordVersionWithoutFlags = 0x10000;

// File record flags: bit 0 marks a folder; stored folders carry 0x11 (the other bit
// is editing-host state that the reader drops).
inline constexpr u32 FILE_RECORD_FOLDER = 0x1;
inline constexpr u32 kStoredFolderFlags = 0x11;

// Records inside the scene record, all version 1.
inline constexpr u32 SCENE_CHUNK_SETTINGS = 0x1000;
inline constexpr u32 SCENE_CHUNK_OPTION = 0x1001;
inline constexpr u32 SCENE_CHUNK_BACKGROUND = 0x1002;
inline constexpr u32 SCENE_CHUNK_LAYER = 0x2000;
inline constexpr u32 SCENE_CHUNK_LABEL = 0x3000;
inline constexpr u32 kSceneChunkVersion = 1;

// Records inside a layer record, version 1.
inline constexpr u32 LAYER_CHUNK_SETTINGS = 0x1000;
inline constexpr u32 LAYER_CHUNK_EFFECT = 0x2000;
inline constexpr u32 kLayerChunkVersion = 1;

// The graphics device every document needs: the built-in OpenGL driver.
inline const ClassIdentifierC& kDefaultDeviceClass = kOpenGLDeviceClassId;
inline constexpr char kDefaultDeviceName[] = "OpenGL Device Driver";

// " (0x%08x, 0x%08x)": how error texts name a class identifier.
std::string class_id_text(const ClassIdentifierC& id);

// Reads a stored class identifier (two u32 halves).
u32 read_class_id(ChunkLoaderC* loader, ClassIdentifierC& id);

class ChunkSaverC;
class ModuleObjectC;

// Writes a class identifier as its two u32 halves.
u32 write_class_id(ChunkSaverC* saver, const ClassIdentifierC& id);

// The kinds of object a document record names, by the super class family their
// descriptor reports: effects 0x1000000, importers 0x2xxxxxx, devices 0x3xxxxxx.
enum class StoredObjectKind { effect, importer, device };

// A new object of the class through the loader's class registry, or null when the class
// is not registered or its descriptor reports another kind: a record naming a class of
// the wrong kind must not be used as one (its operations would be another class's).
ModuleObjectC* create_stored_object(ChunkLoaderC* loader, const ClassIdentifierC& id,
                                    StoredObjectKind kind);
