// Decode speed of the image importers' decoders on 4096 x 4096 pictures (PNG, JPEG,
// JPEG 2000), beside the libraries' own command-line decoders run in the same process
// (pngtopnm from netpbm, djpeg from libjpeg-turbo-progs, opj_decompress from
// libopenjp2-tools; a missing tool is reported and skipped; their times include
// starting the process and writing the decoded picture to a file), and the load time
// of a document holding 30 embedded images. Wall and CPU times (user + system, of the
// children for the tools) are printed; the CPU figures compare fairly on a busy
// machine. Nothing asserts on time.
//
//   build/bench/image_decode_bench [--quick]     (--quick: 1024 x 1024 pictures)
#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/document/document.h"
#include "engine/document/document_writer.h"
#include "engine/files/file_list.h"
#include "engine/registry/class_registry.h"
#include "gldevice/opengl_device_desc.h"
#include "modules/image_common/image_file_importer.h"
#include "modules/image_common/image_importer_desc.h"
#include "modules/jp2/jpg_format.h"
#include "modules/png2/png_decoder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;

// The steady clock is not moved by changes to the system time, so a duration cannot come out
// negative.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system CPU seconds of this process and of its finished children, so that
// the figures mean something on a machine busy with other work.
double cpu_seconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    // Each time is split into whole seconds and microseconds: 1 s and 250000 us add 1.25.
    total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// The negative defaults stand for no measurement; report tests the wall time to tell this from a
// real figure.
struct TimingC {
  double wall = -1.0;  // seconds, best of the runs; negative when a run failed
  double cpu = -1.0;
};

// The best of kRounds runs.
TimingC best_time(const std::function<bool()>& run) {
  // Larger than a real duration, so the first round replaces both values.
  TimingC best{1e30, 1e30};
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    if (!run()) {
      return {};
    }
    best.wall = std::min(best.wall, seconds_since(start));
    best.cpu = std::min(best.cpu, cpu_seconds() - cpu_start);
  }
  return best;
}

// A photograph-like RGB picture: smooth gradients, circles and a little noise.
std::vector<std::uint8_t> make_picture(unsigned size) {
  std::vector<std::uint8_t> rgb(std::size_t{size} * size * 3);
  std::mt19937 random(7);
  for (unsigned y = 0; y < size; ++y) {
    for (unsigned x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size;
      const float v = static_cast<float>(y) / size;
      // The sine is moved into 0 to 1 and forms rings around the point (0.5, 0.4).
      const float ring = 0.5f + 0.5f * std::sin(40.0f * std::hypot(u - 0.5f, v - 0.4f));
      // The remainder 0 to 8 becomes noise from -4 to 4.
      const int noise = static_cast<int>(random() % 9) - 4;
      std::uint8_t* p = &rgb[(std::size_t{y} * size + x) * 3];
      // Clamping comes before the narrowing cast: 254 plus noise of 4 is 258, which would wrap to
      // 2 and put a dark dot in a bright area.
      p[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * u * ring) + noise, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * v) + noise, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * (1 - u) * (1 - ring)) + noise, 0, 255));
    }
  }
  return rgb;
}

std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t>& rgb, unsigned size) {
  png_image image;
  // libpng requires the unused fields, its opaque pointer among them, to be zero before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = size;
  image.height = size;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t bytes = 0;
  // With a null buffer the call just reports the size needed. The second call writes the data and
  // updates bytes to the length used, to which the vector is then cut.
  png_image_write_to_memory(&image, nullptr, &bytes, 0, rgb.data(), 0, nullptr);
  std::vector<std::uint8_t> out(bytes);
  png_image_write_to_memory(&image, out.data(), &bytes, 0, rgb.data(), 0, nullptr);
  out.resize(bytes);
  return out;
}

std::vector<std::uint8_t> encode_jpeg(const std::vector<std::uint8_t>& rgb, unsigned size) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error manager must be attached before jpeg_create_compress, which may already report
  // through it. The standard one ends the process on a fatal error, so no return codes are tested
  // here.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  // Given a null buffer, libjpeg allocates one and enlarges it as needed. It belongs to the
  // caller, hence the free after the copy; jpeg_destroy_compress does not release it.
  jpeg_mem_dest(&info, &buffer, &length);
  info.image_width = size;
  info.image_height = size;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the quality follows because the
  // defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // libjpeg takes non-const rows but only reads them when compressing. It advances next_scanline
    // itself, which moves the loop on.
    JSAMPROW row = const_cast<std::uint8_t*>(&rgb[std::size_t{info.next_scanline} * size * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // buffer and length are final only after jpeg_finish_compress has flushed the last data.
  std::vector<std::uint8_t> out(buffer, buffer + length);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Goes through the shell, hides the command's output and reports success on exit status 0 alone.
// Paths inside the command must be quoted by the caller.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The shell's own lookup fails for an unknown name, so the tool itself is not started.
bool have(const char* tool) { return run(std::string("command -v ") + tool); }

// Speed is pixels over CPU time: 4096 x 4096 is about 16.8 megapixels, so 0.1 s gives 168 Mpx/s. A
// ratio below 1 means less CPU than the tool. A tool that is missing and one that failed both
// print as not available.
void report(const char* what, TimingC ours, const char* tool, TimingC theirs, unsigned size) {
  const double megapixels = static_cast<double>(size) * size / 1e6;
  std::printf("%-10s ours %7.1f ms wall %7.1f ms CPU (%6.1f Mpx/s CPU)", what, ours.wall * 1e3,
              ours.cpu * 1e3, megapixels / ours.cpu);
  if (theirs.wall > 0) {
    std::printf("   %-15s %7.1f ms wall %7.1f ms CPU   CPU ours / theirs %.2f\n", tool,
                theirs.wall * 1e3, theirs.cpu * 1e3, ours.cpu / theirs.cpu);
  } else {
    std::printf("   %-15s not available\n", tool);
  }
}

// The picture is local and destroyed on return, so timings include allocating and releasing the
// pixels.
bool decode(ImageDecodeFn decoder, const std::vector<std::uint8_t>& bytes) {
  DecodedImageC image;
  std::string error;
  const bool ok = decoder(bytes, image, error);
  if (!ok) {
    std::fprintf(stderr, "decode failed: %s\n", error.c_str());
  }
  return ok;
}

// These two descriptors both create the importers and are registered for loading, so the class
// written into the document is the one found again. At namespace scope they outlive the registry
// that is given their addresses.
ImageImporterDescC png_desc(kPngImageFormat, "PNG", {"png"});
ImageImporterDescC jpg_desc(kJpgImageFormat, "JPG", {"jpg"});

// A document of 30 images (20 PNG, 10 JPEG, 512 x 512 each), written and loaded again.
void document_load(const std::vector<std::uint8_t>& rgb, unsigned size) {
  constexpr unsigned kSide = 512;
  std::vector<std::uint8_t> tile(std::size_t{kSide} * kSide * 3);
  for (unsigned y = 0; y < kSide; ++y) {
    // Copies the top left corner row by row, because the source stride is size * 3 bytes and the
    // tile's is 1536. size must be at least 512 or the copy would read past the picture.
    std::memcpy(&tile[std::size_t{y} * kSide * 3], &rgb[std::size_t{y} * size * 3], kSide * 3);
  }
  const std::vector<std::uint8_t> png = encode_png(tile, kSide);
  const std::vector<std::uint8_t> jpeg = encode_jpeg(tile, kSide);
  std::vector<std::uint8_t> bytes;
  {
    // The inner block destroys the source document before the timed loads, leaving just its bytes.
    DocumentC document;
    document.get_device_list()->add_device(
        static_cast<DeviceObjectC*>(opengl_device_class_desc()->create()));
    for (int i = 0; i < 30; ++i) {
      auto* importer = static_cast<ImageFileImporterC*>((i < 20 ? png_desc : jpg_desc).create());
      importer->load_bytes("image" + std::to_string(i), i < 20 ? png : jpeg);
      document.get_file_list()->add_file(importer, 0);
    }
    bytes = write_document_to_memory(document);
  }
  // Holds the device class and both importer classes that the written document uses.
  ClassRegistryC registry;
  registry.register_classdesc(opengl_device_class_desc());
  registry.register_classdesc(&png_desc);
  registry.register_classdesc(&jpg_desc);
  const TimingC load = best_time([&] {
    // A fresh document per round, so each load starts empty; its destruction is part of the
    // measured time.
    DocumentC document;
    return document.load_memory(bytes.data(), static_cast<u32>(bytes.size()), &registry).result ==
           CHUNK_OK;
  });
  std::printf("document   30 images of 512 x 512 (20 PNG, 10 JPEG), %.1f MB: load %.1f ms wall, "
              "%.1f ms CPU\n",
              static_cast<double>(bytes.size()) / 1e6, load.wall * 1e3, load.cpu * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const unsigned size = quick ? 1024 : 4096;
  const fs::path folder = fs::temp_directory_path() / "korv_image_bench";
  fs::create_directories(folder);
  std::printf("pictures of %u x %u, best of %d runs\n", size, size, kRounds);

  const std::vector<std::uint8_t> rgb = make_picture(size);
  const std::vector<std::uint8_t> png = encode_png(rgb, size);
  const std::vector<std::uint8_t> jpeg = encode_jpeg(rgb, size);
  write_file(folder / "picture.png", png);
  write_file(folder / "picture.jpg", jpeg);
  {
    // The block closes the stream so that the picture is completely written before opj_compress
    // reads it.
    std::ofstream ppm(folder / "picture.ppm", std::ios::binary);
    ppm << "P6\n" << size << " " << size << "\n255\n";
    ppm.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  }
  // The encoder is started only if the shell finds it. A false result, whether from a missing tool
  // or a failed run, skips both sides of the JPEG 2000 comparison.
  const bool have_j2k = have("opj_compress") &&
                        run("opj_compress -i '" + (folder / "picture.ppm").string() + "' -o '" +
                            (folder / "picture.j2k").string() + "' -I -r 20");
  const std::vector<std::uint8_t> j2k = have_j2k ? read_file(folder / "picture.j2k") : std::vector<std::uint8_t>{};
  std::printf("sizes: PNG %.1f MB, JPEG %.1f MB, JPEG 2000 %.1f MB\n", png.size() / 1e6,
              jpeg.size() / 1e6, j2k.size() / 1e6);

  const std::string out = (folder / "out").string();
  const TimingC png_ours = best_time([&] { return decode(decode_png, png); });
  const TimingC png_tool = have("pngtopnm") ? best_time([&] {
    return run("pngtopnm '" + (folder / "picture.png").string() + "' > '" + out + ".ppm'");
  }) : TimingC{};
  report("PNG", png_ours, "pngtopnm", png_tool, size);

  const TimingC jpeg_ours = best_time([&] { return decode(decode_jpg_image, jpeg); });
  // Without the tool the default TimingC is passed on, and report prints our figures alone.
  const TimingC jpeg_tool = have("djpeg") ? best_time([&] {
    return run("djpeg -outfile '" + out + ".ppm' '" + (folder / "picture.jpg").string() + "'");
  }) : TimingC{};
  report("JPEG", jpeg_ours, "djpeg", jpeg_tool, size);

  if (have_j2k) {
    // The same decoder entry is used as for JPEG, so it has to tell the two formats apart from the
    // bytes.
    const TimingC j2k_ours = best_time([&] { return decode(decode_jpg_image, j2k); });
    // opj_decompress is not looked up first: if it is absent the run fails, and best_time returns
    // the same negative times as for a missing tool.
    const TimingC j2k_tool = best_time([&] {
      return run("opj_decompress -i '" + (folder / "picture.j2k").string() + "' -o '" + out + ".ppm'");
    });
    report("JPEG 2000", j2k_ours, "opj_decompress", j2k_tool, size);
  } else {
    std::printf("JPEG 2000  opj_compress not available: no picture to decode\n");
  }
  document_load(rgb, size);
  // Removes the folder with the pictures and the tools' output, so nothing placed there outlasts a
  // completed run.
  fs::remove_all(folder);
  return 0;
}
