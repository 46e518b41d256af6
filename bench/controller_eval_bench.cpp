// Cost of one controller evaluation (ns) for 1-, 3- and 4-channel controllers with 4,
// 64 and 1024 smooth keys at random times, and proof that evaluation allocates
// nothing: global operator new is replaced here and counted.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "animation/keys/controller.h"
#include "animation/keys/value_key.h"

namespace {
// Set at compile time, so allocations made by static initialisers before main are already counted
// correctly. Callers compare two readings, so the absolute value does not matter.
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc may return null for a size of 0, but operator new must return a real pointer, so one
  // byte is requested instead.
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
// Array forms forward to the single-object forms, which do the counting; counting here too would
// record one allocation twice.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
// GCC pairs the replaced new with free() below and warns; both sides are ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int TIME_COUNT = 4096;  // a power of two: the loop picks times with a mask

struct Setup {
  ModulePtr<ControllerC> controller;
  std::vector<i32> times;
};

// Builds a controller with random keys and the times to evaluate it at. The seed comes from the
// arguments (type 2 with 64 keys gives 20078), so the benchmark and the allocation count work on
// the same curves for the same pair.
Setup make_setup(i32 type, int key_count) {
  std::mt19937 random(static_cast<unsigned>(type * 10007 + key_count));
  Setup setup{ModulePtr<ControllerC>(ControllerC::create_new(type)), {}};
  std::uniform_int_distribution<int> spacing(10, 200);
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  std::uniform_real_distribution<float> shape(-0.5f, 0.5f);
  i32 time = 0;
  for (int i = 0; i < key_count; ++i) {
    // The cast result is used unchecked, so type must be one whose keys are ValueKeyC.
    auto* key = dynamic_cast<ValueKeyC*>(setup.controller->add_key(time));
    float values[ValueKeyC::MAX_CHANNELS];
    // Fills the full array whatever the channel count, so set_value never gets an uninitialised
    // element.
    for (float& v : values) {
      v = value(random);
    }
    key->set_value(values);
    key->set_tension(shape(random));
    key->set_continuity(shape(random));
    key->set_bias(shape(random));
    // Steps of at least 10 keep key times distinct and rising; the last of 1024 keys lies at
    // 204600 at most.
    time += spacing(random);
  }
  // Runs once after the last key is in place, outside both the timing and the allocation count.
  setup.controller->update_tangents();
  std::uniform_int_distribution<i32> at(0, setup.controller->get_end_time());
  for (int i = 0; i < TIME_COUNT; ++i) {
    setup.times.push_back(at(random));
  }
  return setup;
}

void BM_ControllerEval(benchmark::State& state) {
  const auto type = static_cast<i32>(state.range(0));
  const auto key_count = static_cast<int>(state.range(1));
  Setup setup = make_setup(type, key_count);
  ControllerC* controller = setup.controller.get();
  const i32* times = setup.times.data();
  float out[ValueKeyC::MAX_CHANNELS];
  unsigned index = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    // The mask wraps 4096 back to 0. The unsigned index may itself overflow without a jump,
    // because 2^32 is a multiple of TIME_COUNT.
    controller->get_value(out, times[index++ & (TIME_COUNT - 1)]);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  const long allocations = g_allocations.load() - before;
  state.counters["channels"] = controller->get_channel_count();
  state.counters["allocs"] = static_cast<double>(allocations);
}

// Types 2, 4 and 5 have 1, 3 and 4 channels.
BENCHMARK(BM_ControllerEval)
    ->ArgNames({"type", "keys"})
    ->ArgsProduct({{CONTROLLER_FLOAT, CONTROLLER_VECTOR3, CONTROLLER_COLOR}, {4, 64, 1024}});

long count_evaluation_allocations() {
  long total = 0;
  for (const i32 type : {CONTROLLER_FLOAT, CONTROLLER_VECTOR3, CONTROLLER_COLOR}) {
    for (const int keys : {4, 64, 1024}) {
      Setup setup = make_setup(type, keys);
      float out[ValueKeyC::MAX_CHANNELS];
      // Read after make_setup, whose keys and time list do allocate.
      const long before = g_allocations.load();
      for (const i32 time : setup.times) {
        setup.controller->get_value(out, time);
        benchmark::DoNotOptimize(out);
      }
      // Adds times before the first key, exactly on it and far past the last one, which
      // make_setup's random times do not go beyond.
      for (const i32 time : {-1000000, 0, 1000000000}) {
        setup.controller->get_value(out, time);
        benchmark::DoNotOptimize(out);
      }
      total += g_allocations.load() - before;
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const long allocations = count_evaluation_allocations();
  // Nine is three types times three key counts, so 9 * 4099 = 36891 evaluations are reported.
  std::printf("allocations during %d controller evaluations: %ld\n", 9 * (TIME_COUNT + 3),
              allocations);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // An allocation during the counted evaluations makes the process fail, so a script can use the
  // exit status; timings do not affect it.
  return allocations == 0 ? 0 : 1;
}
