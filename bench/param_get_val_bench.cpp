// Cost of reading a parameter's value the way effects do every frame (ns per get_val),
// static and animated with 64 keys, for the float, three-component vector, colour and
// integer types, and proof that reading allocates nothing: global operator new is
// replaced here and counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "animation/keys/controller.h"
#include "animation/params/color_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector3_param.h"

namespace {
// Initialised at compile time, so allocations made while other globals are being constructed are
// counted correctly too. Readers take differences between two loads, since the total includes
// everything the program allocates.
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be mistaken for running out of memory, so an empty
  // request asks for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array allocation is counted
// once.
void* operator new[](std::size_t size) { return operator new(size); }
// Reports failure by returning null instead of throwing, as callers of the nothrow form expect.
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
// The sized forms ignore the size: memory from the replaced operators comes from malloc, so free
// is the match for each of them.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int KEY_COUNT = 64;
constexpr i32 KEY_SPACING = 100;
// One spacing past the last key, which sits at 63 * 100 = 6300; the end is 6400.
constexpr i32 END_TIME = KEY_COUNT * KEY_SPACING;

// Fills the parameter's track with KEY_COUNT keys through set_val, as an editor does.
template <typename Param, typename Value, typename MakeValue>
void animate(Param* param, MakeValue make_value) {
  // Set before the first key, so the set_val calls below act on an animated parameter.
  param->add_flags(PARAM_FLAG_ANIMATED);
  for (int i = 0; i < KEY_COUNT; ++i) {
    const Value value = make_value(i);
    param->set_val(i * KEY_SPACING, value);
  }
}

ModulePtr<FloatParamC> make_float(bool animated) {
  ModulePtr<FloatParamC> param(
      FloatParamC::create_new(nullptr, "f", 0.5f, 0, 1, true, -10, 10, 0.1f));
  if (animated) {
    animate<FloatParamC, float>(param.get(),
                                [](int i) { return static_cast<float>(i % 7) - 3.0f; });
  }
  return param;
}

ModulePtr<Vector3ParamC> make_vector3(bool animated) {
  ModulePtr<Vector3ParamC> param(Vector3ParamC::create_new(
      nullptr, "v", Vector3C(1, 2, 3), 0, 1, true, Vector3C(-5, -5, -5), Vector3C(5, 5, 5), 0.1f));
  if (animated) {
    animate<Vector3ParamC, Vector3C>(param.get(), [](int i) {
      return Vector3C(static_cast<float>(i % 5), static_cast<float>(i % 3), -1.0f);
    });
  }
  return param;
}

ModulePtr<ColorParamC> make_color(bool animated) {
  ModulePtr<ColorParamC> param(
      ColorParamC::create_new(nullptr, "c", ColorC(0.5f, 0.5f, 0.5f, 1), 0, 16, true));
  if (animated) {
    animate<ColorParamC, ColorC>(
        param.get(), [](int i) { return ColorC(static_cast<float>(i % 2), 0.5f, 0.25f, 1.0f); });
  }
  return param;
}

// Has its own loop because this set_val takes the address of the value, while animate passes the
// value itself. The keys cycle through 0 to 8, the whole permitted range.
ModulePtr<IntParamC> make_int(bool animated) {
  ModulePtr<IntParamC> param(IntParamC::create_new(nullptr, "i", 1, 0, 2, true, 0, 8, 1));
  if (animated) {
    param->add_flags(PARAM_FLAG_ANIMATED);
    for (int i = 0; i < KEY_COUNT; ++i) {
      const i32 value = i % 9;
      param->set_val(i * KEY_SPACING, &value);
    }
  }
  return param;
}

// The times walk through the whole track (and a little past both ends).
i32 time_at(unsigned step) {
  // Yields -100 to 6499: step 0 gives -100, step 3 gives 11, and step 179 wraps round to -77. As
  // 37 and 6600 share no factor, 6600 successive steps visit each time once, in jumps that rarely
  // stay between the same two keys for long. Unsigned arithmetic keeps overflow of the product
  // well defined.
  return static_cast<i32>((step * 37u) % static_cast<unsigned>(END_TIME + 200)) - 100;
}

// Out cannot be deduced from the arguments, so callers must name it, and Make before it; Read is
// deduced. The benchmark's argument, 0 or 1, selects the static or the animated parameter.
template <typename Make, typename Out, typename Read>
void run(benchmark::State& state, Make make, Read read) {
  auto param = make(state.range(0) != 0);
  Out out{};
  unsigned step = 0;
  // Taken after the parameter and its keys exist, so their allocations are left out.
  const long before = g_allocations.load();
  for (auto _ : state) {
    read(param.get(), time_at(step++), out);
    benchmark::DoNotOptimize(out);
    // Together with the line above, this makes the compiler treat the result as used and memory as
    // changed, so it can neither drop the read nor lift it out of the loop.
    benchmark::ClobberMemory();
  }
  // The total for the whole run, not per iteration; even a single allocation is visible.
  state.counters["allocs"] = static_cast<double>(g_allocations.load() - before);
}

void BM_FloatGetVal(benchmark::State& state) {
  run<decltype(&make_float), float>(state, make_float,
                                    [](FloatParamC* p, i32 t, float& out) { p->get_val(t, out); });
}
void BM_Vector3GetVal(benchmark::State& state) {
  run<decltype(&make_vector3), Vector3C>(
      state, make_vector3, [](Vector3ParamC* p, i32 t, Vector3C& out) { p->get_val(t, out); });
}
void BM_ColorGetVal(benchmark::State& state) {
  run<decltype(&make_color), ColorC>(
      state, make_color, [](ColorParamC* p, i32 t, ColorC& out) { p->get_val(t, out); });
}
void BM_IntGetVal(benchmark::State& state) {
  run<decltype(&make_int), i32>(state, make_int,
                                [](IntParamC* p, i32 t, i32& out) { p->get_val(t, &out); });
}

BENCHMARK(BM_FloatGetVal)->ArgName("animated")->Arg(0)->Arg(1);
BENCHMARK(BM_Vector3GetVal)->ArgName("animated")->Arg(0)->Arg(1);
BENCHMARK(BM_ColorGetVal)->ArgName("animated")->Arg(0)->Arg(1);
BENCHMARK(BM_IntGetVal)->ArgName("animated")->Arg(0)->Arg(1);

// Reads the four animated parameters at 10 000 times, more than the 6600 after which time_at
// repeats, so each time it can produce is covered for each type.
long count_read_allocations() {
  auto f = make_float(true);
  auto v = make_vector3(true);
  auto c = make_color(true);
  auto n = make_int(true);
  const long before = g_allocations.load();
  for (unsigned step = 0; step < 10000; ++step) {
    const i32 t = time_at(step);
    float fo = 0;
    Vector3C vo;
    ColorC co;
    i32 no = 0;
    f->get_val(t, fo);
    v->get_val(t, vo);
    c->get_val(t, co);
    n->get_val(t, &no);
    benchmark::DoNotOptimize(fo);
    benchmark::DoNotOptimize(vo);
    benchmark::DoNotOptimize(co);
    benchmark::DoNotOptimize(no);
  }
  return g_allocations.load() - before;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the library starts, so the check does not depend on which benchmarks the command
  // line selects.
  const long allocations = count_read_allocations();
  std::printf("allocations during 40000 animated get_val calls: %ld\n", allocations);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A single allocation while reading makes the program fail, so a script can rely on the exit
  // code; the timings do not affect it.
  return allocations == 0 ? 0 : 1;
}
