// A document of many large PNG pictures (sixteen of 4096 x 4096 RGBA by default, made
// here, never kept): the peak memory of korv build, and of korv render drawing one frame
// with every picture as a texture, against the size of the textures with their mipmaps
// (4 bytes a texel, a third more for the mipmaps: the offscreen device keeps its
// textures in the process). The decoded pixels are let go once their texture is made,
// so the render should stay within 1.5 times the textures, and the build should hold
// far less than every picture decoded. Nothing asserts on the figures.
// Usage: picture_memory_bench [FOLDER_OF_KORV [PICTURES [SIDE]]]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/measured_run.h"

namespace {

namespace fs = std::filesystem;

void write_project(const fs::path& path, int pictures) {
  std::ofstream out(path);
  out << R"({"name": "Pictures", "size": [640, 480], "tempo": 120, "length": "10s", "files": [)";
  for (int i = 0; i < pictures; ++i) {
    out << (i != 0 ? ", " : "") << R"({"name": "picture )" << i << R"(", "path": "picture)" << i
        << R"(.png"})";
  }
  out << R"(], "layers": [)";
  for (int i = 0; i < pictures; ++i) {
    out << (i != 0 ? ", " : "")
        << R"({"effects": [{"class": "X-Image", "params": {"Transform": {"Position": [)"
        << 40 * (i % 16) + 20 << ", " << 240 << R"(], "Size": [40, 40]}, "Image": {"Image": "picture )"
        << i << R"("}}}]})";
  }
  out << "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::path(KORV_BIN_DIR);
  const int pictures = argc > 2 ? std::stoi(argv[2]) : 16;
  const std::uint32_t side = argc > 3 ? static_cast<std::uint32_t>(std::stoul(argv[3])) : 4096;
  const std::string korv = fs::absolute(bin / "korv").string();
  const fs::path folder = fs::temp_directory_path() / ("korv_picture_memory_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < pictures; ++i) {
    if (!bench::write_png(folder / ("picture" + std::to_string(i) + ".png"), side, side, 4,
                          static_cast<std::uint32_t>(i))) {
      std::printf("could not write the pictures\n");
      return 1;
    }
  }
  write_project(folder / "project.json", pictures);
  const double decoded_mb = pictures * static_cast<double>(side) * side * 4 / (1 << 20);
  const double textures_mb = decoded_mb * 4 / 3;
  std::printf("%d pictures of %u x %u RGBA: %.0f MB decoded, %.0f MB of textures with mipmaps\n",
              pictures, side, side, decoded_mb, textures_mb);
  int status = 0;
  const bench::MeasuredRunS build =
      bench::run_measured(folder, korv, {"build", "project.json", "-o", "pictures.doc"});
  if (build.exit_code != 0) {
    std::printf("korv build failed (%d): %s\n", build.exit_code, bench::last_errors(folder).c_str());
    fs::remove_all(folder);
    return 1;
  }
  std::printf("document: %.1f MB\n", static_cast<double>(fs::file_size(folder / "pictures.doc")) / (1 << 20));
  std::printf("korv build: %.2f s, peak %.0f MB (%.2f x the decoded pictures)\n", build.seconds,
              build.peak_mb, build.peak_mb / decoded_mb);
  const bench::MeasuredRunS render = bench::run_measured(
      folder, korv, {"render", "pictures.doc", "--out", "frames", "--frames", "0", "--size", "320x240"});
  if (render.exit_code != 0) {
    std::printf("korv render failed (%d): %s\n", render.exit_code, bench::last_errors(folder).c_str());
    status = 1;
  } else {
    std::printf("korv render of one frame: %.2f s, peak %.0f MB (%.2f x the textures)\n",
                render.seconds, render.peak_mb, render.peak_mb / textures_mb);
  }
  fs::remove_all(folder);
  return status;
}
