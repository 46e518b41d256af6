// Loads a generated document of about 50 MB (100 layers of 40 effects, each with three
// animated parameters of 80 keys and a file reference) from memory with the document
// reader, and prints MB/s and the peak memory of a load against the document's size,
// each beside its goal (at least 300 MB/s, a peak below 2.5 times the document's size).
//
// With --load-and-exit it only generates the document, loads it once and ends at once,
// for heap profilers: everything the loaded document holds is then still in use at the
// end and is shown by where it was allocated (heaptrack's "leaked" figures).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "animation/keys/time_segment.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/document/document.h"
#include "engine/document/document_format.h"
#include "engine/document/layer.h"
#include "engine/registry/class_registry.h"
#include "tests/support/document_test_classes.h"

namespace {

using namespace document_test;

constexpr int kLayers = 100;
constexpr int kEffectsPerLayer = 40;
constexpr int kKeysPerParameter = 80;
constexpr int kFiles = 50;

TestClassSet& classes() {
  static TestClassSet set;
  return set;
}

ClassRegistryC& registry() {
  static ClassRegistryC* instance = [] {
    auto* r = new ClassRegistryC();
    r->register_classdesc(&classes().effect);
    r->register_classdesc(&classes().other_effect);
    r->register_classdesc(&classes().importer);
    r->register_classdesc(&classes().device);
    return r;
  }();
  return *instance;
}

void write_class_head(ChunkSaverC& saver, PluginClass::ClassDescC& desc) {
  write_class_id(&saver, desc.get_class_id());
  saver.write_string(desc.get_class_name());
}

// One effect at a time is made, filled, written and released, so generating the
// document never holds its objects all at once.
void write_effect(ChunkSaverC& saver, int serial) {
  auto* effect = static_cast<DocTestEffectC*>(classes().effect.create());
  effect->set_name(("effect " + std::to_string(serial)).c_str());
  effect->get_time_segment()->add_key(0);
  effect->get_time_segment()->add_key(100000 + serial);
  ParamListGizmoC* gizmo = effect->gizmo();
  for (i32 id : {0, 2, 4}) {
    ParameterBaseC* parameter = gizmo->find_parameter(id);
    parameter->add_flags(PARAM_FLAG_ANIMATED);
    for (int k = 0; k < kKeysPerParameter; ++k) {
      const float value = static_cast<float>((serial * 7 + k * 13) % 100) / 100.0f;
      const i32 time = k * 512;
      if (id == 0) {
        static_cast<FloatParamC*>(parameter)->set_val(time, value);
      } else if (id == 2) {
        static_cast<Vector2ParamC*>(parameter)->set_val(time, Vector2C(value, 1 - value));
      } else {
        static_cast<ColorParamC*>(parameter)->set_val(time, ColorC(value, value, 1 - value, 1));
      }
    }
  }
  saver.begin_chunk(LAYER_CHUNK_EFFECT, kLayerChunkVersion);
  write_class_head(saver, classes().effect);
  effect->save(&saver);
  saver.end_chunk();
  effect->release();
}

std::vector<std::uint8_t> make_document() {
  MemoryChunkSaverC saver;
  saver.open(nullptr, kDocumentMagic, kDocumentMagicLength);
  saver.begin_chunk(DOCUMENT_CHUNK_DEVICE, kDocumentChunkVersion);
  write_class_head(saver, classes().device);
  saver.end_chunk();
  for (int f = 0; f < kFiles; ++f) {
    saver.begin_chunk(DOCUMENT_CHUNK_FILE, kDocumentChunkVersion);
    saver.write_value(u32{0});
    saver.write_value(std::int32_t{-1});
    write_class_head(saver, classes().importer);
    saver.begin_chunk(0x1000, 1);
    saver.write_string(("image" + std::to_string(f) + ".png").c_str());
    saver.end_chunk();
    saver.end_chunk();
  }
  saver.begin_chunk(DOCUMENT_CHUNK_SCENE, kDocumentChunkVersion);
  int serial = 0;
  for (int l = 0; l < kLayers; ++l) {
    saver.begin_chunk(SCENE_CHUNK_LAYER, kSceneChunkVersion);
    saver.begin_chunk(LAYER_CHUNK_SETTINGS, kLayerChunkVersion);
    saver.write_string(("layer " + std::to_string(l)).c_str());
    saver.write_value(u32{0x1c});
    saver.end_chunk();
    for (int e = 0; e < kEffectsPerLayer; ++e) {
      write_effect(saver, serial++);
    }
    saver.end_chunk();
  }
  saver.end_chunk();
  saver.close();
  return saver.get_bytes();
}

const std::vector<std::uint8_t>& document_bytes() {
  static const std::vector<std::uint8_t> bytes = make_document();
  return bytes;
}

// Resident-set figures of this process from /proc, in bytes; 0 where unavailable.
std::uint64_t status_field(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) {
      std::istringstream fields(line.substr(std::string(name).size() + 1));
      std::uint64_t kilobytes = 0;
      fields >> kilobytes;
      return kilobytes * 1024;
    }
  }
  return 0;
}

// Makes the kernel's peak resident size start again from the current one.
bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out.flush());
}

u32 load_once(const std::vector<std::uint8_t>& bytes, std::uint64_t& effects) {
  DocumentC document;
  document.set_message_box(nullptr);
  const DocumentLoadReportC report =
      document.load_memory(bytes.data(), static_cast<u32>(bytes.size()), &registry());
  effects = 0;
  for (u32 l = 0; l < document.get_scene()->get_layer_count(); ++l) {
    effects += document.get_scene()->get_layer(l)->get_effect_count();
  }
  return report.result;
}

// The peak of the process's first load: later loads reuse heap the allocator kept from
// earlier ones, so only the first shows what a load needs. 0 when /proc cannot tell.
double first_load_peak_mb() {
  static const double peak_mb = [] {
    const std::vector<std::uint8_t>& bytes = document_bytes();
    const std::uint64_t resident_before = status_field("VmRSS:");
    if (resident_before == 0 || !reset_peak()) {
      return 0.0;
    }
    std::uint64_t effects = 0;
    load_once(bytes, effects);
    const std::uint64_t peak = status_field("VmHWM:");
    // The document's own bytes were resident before the load and count towards it.
    return static_cast<double>(peak - std::min(peak, resident_before)) / (1 << 20) +
           static_cast<double>(bytes.size()) / (1 << 20);
  }();
  return peak_mb;
}

void BM_ReadDocumentFromMemory(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = document_bytes();
  const double megabytes = static_cast<double>(bytes.size()) / (1 << 20);
  const double peak_mb = first_load_peak_mb();
  std::uint64_t effects = 0;
  for (auto _ : state) {
    if (load_once(bytes, effects) != 0) {
      state.SkipWithError("the generated document did not load");
      break;
    }
    benchmark::DoNotOptimize(effects);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["document_MB"] = megabytes;
  state.counters["MB_per_s"] =
      benchmark::Counter(megabytes * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["goal_MB_per_s"] = 300;
  state.counters["effects"] = static_cast<double>(effects);
  if (peak_mb > 0) {
    state.counters["load_peak_MB"] = peak_mb;
    state.counters["peak_per_document_size"] = peak_mb / megabytes;
    state.counters["goal_peak_per_document_size_below"] = 2.5;
  }
}

BENCHMARK(BM_ReadDocumentFromMemory)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--load-and-exit") {
    const std::vector<std::uint8_t>& bytes = document_bytes();
    auto* document = new DocumentC();
    document->set_message_box(nullptr);
    const DocumentLoadReportC report =
        document->load_memory(bytes.data(), static_cast<u32>(bytes.size()), &registry());
    std::printf("loaded %zu bytes, result %u\n", bytes.size(), report.result);
    std::fflush(stdout);
    std::_Exit(report.result == 0 ? 0 : 1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
