// The music clock and stream start-up of the sound module (fmod.so's core).
//  - OpenToFirstSample: FSOUND_Stream_OpenFile on a 5-minute MP3 held in memory until
//    its first decoded sample can be taken (goal: under 20 ms).
//  - MusicClock: plays a 30 s MP3 (KORV_CLOCK_SECONDS changes the length) on SDL's
//    dummy driver (SDL_AUDIODRIVER picks another) and prints, every second, the clock
//    against the steady clock and against the samples the device took; then the
//    largest backwards step (goal 0), the largest jitter between successive reads
//    (goal under 2 ms) and the drift at the end (goal under 5 ms).
// The MP3 files are made once with sox and lame beside this program.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "modules/fmod/sound_system.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Path of an MP3 of that many seconds (a chirp over some noise), made when missing.
std::string test_music(int seconds) {
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path path = folder / ("sound_bench_" + std::to_string(seconds) + "s.mp3");
  if (!fs::exists(path)) {
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 -t wav - synth " + std::to_string(seconds) +
                                " sine 100-6000 pinknoise vol 0.3 2>/dev/null | lame --quiet -b 192 - '" +
                                path.string() + ".part' && mv '" + path.string() + ".part' '" + path.string() + "'";
    if (std::system(command.c_str()) != 0 || !fs::exists(path)) return {};
  }
  return path.string();
}

std::vector<char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes(fs::file_size(path));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

double ms_since(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void OpenToFirstSample(benchmark::State& state) {
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string path = test_music(300);
  if (path.empty()) {
    state.SkipWithError("sox and lame are needed to make the test music");
    return;
  }
  const std::vector<char> music = read_file(path);
  SoundSystemC sound;
  if (!sound.init(44100, 32, 0)) {
    state.SkipWithError("no audio output");
    return;
  }
  std::int16_t first[2];
  for (auto _ : state) {
    const auto start = Clock::now();
    FSOUND_STREAM* stream = sound.open_stream(music.data(), 0x802B, static_cast<int>(music.size()));
    const bool got = stream != nullptr && sound.find_stream(stream)->read(first, 1) == 1;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!got) {
      state.SkipWithError("the stream did not open");
      return;
    }
    sound.close_stream(stream);
  }
  state.counters["music_MB"] = static_cast<double>(music.size()) / 1e6;
}
BENCHMARK(OpenToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void MusicClock(benchmark::State& state) {
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  const char* seconds_text = std::getenv("KORV_CLOCK_SECONDS");
  const int seconds = seconds_text != nullptr ? std::max(1, std::atoi(seconds_text)) : 30;
  const std::string path = test_music(seconds + 2);
  if (path.empty()) {
    state.SkipWithError("sox and lame are needed to make the test music");
    return;
  }
  for (auto _ : state) {
    SoundSystemC sound;
    if (!sound.init(44100, 32, 0)) {
      state.SkipWithError("no audio output");
      return;
    }
    FSOUND_STREAM* stream = sound.open_stream(path.c_str(), 0x2B, 0);
    sound.set_stream_time(stream, 0);
    std::printf("\ndriver %s%s, %d frames per buffer, clock from %s\n", sound.output().driver().c_str(),
                sound.output().fell_back() ? " (fallback)" : "", sound.output().buffer_frames(),
                sound.output().keeps_time() ? "the samples played" : "the steady clock");
    std::printf("%8s %10s %10s %12s %14s\n", "second", "clock ms", "steady ms", "clock-steady", "taken-steady");
    const auto before_play = Clock::now();
    sound.play_stream(-1, stream);
    const auto started = before_play + (Clock::now() - before_play) / 2;

    int last = sound.stream_time(stream);
    double last_steady = ms_since(started, Clock::now());
    int worst_back = 0;
    double worst_jitter = 0.0;
    double drift = 0.0;
    for (int second = 1; second <= seconds;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto before = Clock::now();
      const int position = sound.stream_time(stream);
      const double steady = ms_since(started, before + (Clock::now() - before) / 2);
      worst_back = std::max(worst_back, last - position);
      worst_jitter = std::max(worst_jitter, std::abs((position - last) - (steady - last_steady)));
      last = position;
      last_steady = steady;
      if (steady >= second * 1000.0) {
        const double taken = sound.find_stream(stream)->read_position() * 1000.0 / 44100.0;
        drift = position - steady;
        std::printf("%8d %10d %10.1f %12.1f %14.1f\n", second, position, steady, drift, taken - steady);
        ++second;
      }
    }
    std::printf("largest backwards step %d ms, largest jitter %.2f ms, drift after %d s %.2f ms\n", worst_back,
                worst_jitter, seconds, drift);
    state.counters["backwards_ms"] = worst_back;
    state.counters["jitter_ms"] = worst_jitter;
    state.counters["drift_ms"] = drift;
  }
}
BENCHMARK(MusicClock)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
