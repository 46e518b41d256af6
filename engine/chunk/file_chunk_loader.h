// The chunk reader for documents on disk: the one chunk reader, opened on a file.
#pragma once

#include "engine/chunk/chunk_reader.h"

using FileChunkLoaderC = ChunkReaderC;
