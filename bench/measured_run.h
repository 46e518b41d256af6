// For the benchmarks that run korv on generated inputs: a program run with its
// output sent to a file (or thrown away), timed, with its own peak resident memory
// (wait4's rusage of that one child), and PNG pictures made on the spot so that
// none need to be kept in the repository.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct MeasuredRunS {
  int exit_code = -1;
  double seconds = 0;
  double peak_mb = 0;  // the child's largest resident set, in MiB
};

// Runs program with arguments in folder, stdout to out_path (/dev/null when empty),
// stderr to folder/.stderr. The environment is this one plus the headless settings.
inline MeasuredRunS run_measured(const std::filesystem::path& folder, const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::filesystem::path& out_path = {}) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("KORV_HEADLESS", "1", 1);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const std::string out = out_path.empty() ? std::string("/dev/null") : out_path.string();
  const std::string err = (folder / ".stderr").string();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(folder.c_str()) != 0 || in_fd < 0 || out_fd < 0 || err_fd < 0) {
      _exit(127);
    }
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  MeasuredRunS run;
  if (child < 0) {
    return run;
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  return run;
}

// What the last run wrote on stderr.
inline std::string last_errors(const std::filesystem::path& folder) {
  std::ifstream in(folder / ".stderr");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace detail {

inline void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xff);
  }
}

inline void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace detail

// An 8-bit RGB (channels 3) or RGBA (channels 4) PNG of width x height: smooth
// gradients with a pattern seeded by seed, so that it compresses as photos do not.
inline bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      std::uint32_t channels, std::uint32_t seed) {
  const std::size_t row = 1 + static_cast<std::size_t>(width) * channels;
  std::vector<std::uint8_t> raw(row * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* line = raw.data() + row * y;
    line[0] = 1;  // "Sub": each byte as the difference to the pixel on its left
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* pixel = line + 1 + static_cast<std::size_t>(x) * channels;
      const bool first = x == 0;
      pixel[0] = first ? static_cast<std::uint8_t>(y + seed) : 1;
      pixel[1] = first ? static_cast<std::uint8_t>(y >> 4) : ((x + y / 64) % 97 == 0 ? 9 : 0);
      pixel[2] = first ? static_cast<std::uint8_t>(seed * 37) : static_cast<std::uint8_t>((x / 256) & 1);
      if (channels == 4) {
        pixel[3] = first ? 255 : 0;
      }
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, raw.data(),
                static_cast<uLong>(raw.size()), 6) != Z_OK) {
    return false;
  }
  packed.resize(packed_size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  detail::put_u32(header, width);
  detail::put_u32(header, height);
  header += static_cast<char>(8);
  header += static_cast<char>(channels == 4 ? 6 : 2);
  header += std::string(3, '\0');
  detail::put_chunk(png, "IHDR", header);
  detail::put_chunk(png, "IDAT", packed);
  detail::put_chunk(png, "IEND", "");
  std::ofstream out(path, std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

}  // namespace bench
