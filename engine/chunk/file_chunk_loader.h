// The chunk reader for documents on disk. It is the one chunk reader of the host,
// opened on a file; MemoryChunkLoaderC is the same reader made for memory blocks.
#pragma once

#include "engine/chunk/chunk_reader.h"

using FileChunkLoaderC = ChunkReaderC;
