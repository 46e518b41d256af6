// Walks a 64 MB document of small nested chunks with the memory and the file reader,
// the way a document load does: open_chunk, a few fields, close_chunk, through the
// ChunkLoaderC interface. Prints MB/s per source.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/chunk/file_chunk_loader.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"

namespace {

constexpr char kMagic[] = "VARNO|KORVALIN";
// Counts the characters without the terminating zero: 5 + 1 + 8.
constexpr u32 kMagicLength = 14;
constexpr std::size_t kDocumentSize = 64u << 20;

constexpr u32 kLayerId = 100;
constexpr u32 kEffectId = 101;
constexpr u32 kNameId = 9;
constexpr u32 kParameterId = 7;

// Layers of 64 effects; an effect is a name and 8 parameters of four fields each
// (256 bytes per effect, 28 per parameter chunk).
std::vector<std::uint8_t> make_document() {
  MemoryChunkSaverC saver;
  saver.open(nullptr, kMagic, kMagicLength);
  u32 serial = 0;
  // The size is tested between layers, so the last layer is always completed and the document ends
  // somewhat above kDocumentSize.
  while (saver.get_bytes().size() < kDocumentSize) {
    saver.begin_chunk(kLayerId, 1);
    for (int effect = 0; effect < 64; ++effect) {
      saver.begin_chunk(kEffectId, 2);
      saver.begin_chunk(kNameId, 0);
      saver.write_string("Effect");
      saver.end_chunk();
      for (int parameter = 0; parameter < 8; ++parameter) {
        saver.begin_chunk(kParameterId, 1);
        // The serial runs on across layers, so parameters differ and the checksum depends on which
        // ones were read.
        saver.write_value(serial++);
        saver.write_value(u32{7});
        saver.write_value(0.5f);
        saver.write_value(u32{0});
        saver.end_chunk();
      }
      saver.end_chunk();
    }
    saver.end_chunk();
  }
  saver.close();
  return saver.get_bytes();
}

// Results of one pass. chunks counts every nesting level, and checksum mixes in the fields read so
// that the compiler cannot drop the reads.
struct WalkTotals {
  std::uint64_t chunks = 0;
  std::uint64_t checksum = 0;
};

// The standard load loop; parameters read three of their four fields and leave the
// last one to close_chunk.
u32 walk(ChunkLoaderC& loader, WalkTotals& totals) {
  u32 r = loader.open_chunk();
  while (r == CHUNK_OK) {
    ++totals.chunks;
    u32 result = CHUNK_OK;
    switch (loader.get_chunk_id()) {
      case kLayerId:
      case kEffectId:
        result = walk(loader, totals);
        break;
      case kNameId: {
        char name[kNameBufferSize];
        result = loader.read_string(name, sizeof(name));
        totals.checksum += static_cast<unsigned char>(name[0]);
        break;
      }
      case kParameterId:
        // A parameter of another version is left unread and passed over by close_chunk.
        if (loader.get_chunk_version() == 1) {
          u32 serial = 0;
          u32 kind = 0;
          float value = 0;
          result = loader.read_value(serial);
          // Each read depends on the one before, so after a failure the remaining fields keep
          // their zeros.
          if (result == CHUNK_OK) result = loader.read_value(kind);
          if (result == CHUNK_OK) result = loader.read_value(value);
          // The document stores kind 7 and value 0.5, so a parameter adds its serial + 7 + 1.
          totals.checksum += serial + kind + static_cast<u32>(value * 2);
        }
        break;
      default:
        break;
    }
    // Closing comes before the result is tested, so opens and closes stay paired even when a read
    // failed.
    loader.close_chunk();
    // CHUNK_END from a field read means the chunk was shorter than expected; the walk goes on with
    // the next sibling.
    if (result != CHUNK_OK && result != CHUNK_END) {
      return result;
    }
    r = loader.open_chunk();
  }
  return r == CHUNK_END ? CHUNK_OK : r;
}

// Built on the first call and kept for the whole run. main makes that call, so generation stays
// out of the timings.
const std::vector<std::uint8_t>& document() {
  static const std::vector<std::uint8_t> bytes = make_document();
  return bytes;
}

std::string document_path() {
  return (std::filesystem::temp_directory_path() / "korv_chunk_walk_bench.kvd").string();
}

// Publishes the figures of a finished run. MB here means 1e6 bytes; the counter holds the size of
// one pass and the library scales it by the iterations. The chunk count and the result come from
// the last pass.
void report(benchmark::State& state, const WalkTotals& totals, u32 result) {
  if (result != CHUNK_OK) {
    state.SkipWithError("the walk did not end at the end of the document");
  }
  benchmark::DoNotOptimize(totals.checksum);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(document().size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["chunks"] = static_cast<double>(totals.chunks);
}

void BM_MemoryWalk(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = document();
  WalkTotals totals;
  u32 result = CHUNK_OK;
  for (auto _ : state) {
    // Loader construction and opening are inside the timed loop, as a real load pays for them too.
    MemoryChunkLoaderC loader(nullptr);
    loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), kMagic, kMagicLength);
    // Starting from zero on each pass keeps the chunk count that of one document, however many
    // iterations run.
    totals = {};
    result = walk(loader, totals);
  }
  report(state, totals, result);
}

void BM_FileWalk(benchmark::State& state) {
  const std::string path = document_path();
  WalkTotals totals;
  u32 result = CHUNK_OK;
  for (auto _ : state) {
    FileChunkLoaderC loader(nullptr);
    if (loader.open(path.c_str(), kMagic, kMagicLength) != CHUNK_OK) {
      state.SkipWithError("cannot open the document file");
      // Leaves before report, since no walk took place that could be measured.
      return;
    }
    totals = {};
    result = walk(loader, totals);
  }
  report(state, totals, result);
}

BENCHMARK(BM_MemoryWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FileWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::uint8_t>& bytes = document();
  const std::string path = document_path();
  {
    // The enclosing block closes the stream, which flushes it before BM_FileWalk opens the same
    // path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("document: %.1f MB of nested chunks\n", static_cast<double>(bytes.size()) / 1e6);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(path);
  return 0;
}
