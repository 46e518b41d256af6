// A packed player on a party's machine. Two seconds of Kelp4, packed with the real
// modules, play to their end headless inside a bubblewrap sandbox whose library folder
// holds only glibc, libstdc++, libgcc, libGL with Mesa's driver, the X11 and Wayland
// client libraries, ALSA and PulseAudio, with what those load themselves; the player and
// everything its bundle carries need no symbol version above the oldest desktop's; and
// korv check shows it so, and breaks a player that needs more.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bundle/bundle_format.h"
#include "bundle/bundle_writer.h"
#include "bundle/desktop_libraries.h"
#include "bundle/resource_bundle.h"
#include "platform/elf_dependencies.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kSystemLibraries = "/usr/lib/x86_64-linux-gnu";
const fs::path kSystemLibrariesOld = "/lib/x86_64-linux-gnu";

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where a library name is found: the loader's folders, and PulseAudio's private folder
// that libpulse names as its run path.
struct FoundLibraryC {
  fs::path real;  // the file
  fs::path path;  // where the loader looks for it
};
FoundLibraryC find_system_library(const std::string& name) {
  for (const fs::path& folder :
       {kSystemLibraries, kSystemLibrariesOld, kSystemLibraries / "pulseaudio"}) {
    std::error_code missing;
    const fs::path real = fs::canonical(folder / name, missing);
    if (!missing) {
      return {real, (folder == kSystemLibrariesOld ? kSystemLibraries : folder) / name};
    }
  }
  return {};
}
fs::path system_library(const std::string& name) { return find_system_library(name).real; }

// The files the sandbox's library folder holds, by the name they are found under.
class SandboxLibrariesC {
 public:
  // name: a library's file name; what it needs is added too.
  void add(const std::string& name) {
    if (!names_.insert(name).second) {
      return;
    }
    const FoundLibraryC found = find_system_library(name);
    if (found.real.empty()) {
      return;  // not on this machine: a desktop may lack it too
    }
    files_.push_back({found.real, found.path});
    add_needs_of(found.real);
  }

  // A file kept at its own path (Mesa's drivers), with what it needs.
  void add_file(const fs::path& path) {
    const fs::path real = fs::canonical(path);
    files_.push_back({real, path});
    add_needs_of(real);
  }

  std::vector<std::string> bind_arguments() const {
    std::vector<std::string> words;
    for (const auto& [real, inside] : files_) {
      words.insert(words.end(), {"--ro-bind", real.string(), inside.string()});
    }
    return words;
  }

  bool holds(const std::string& name) const { return names_.count(name) != 0; }

 private:
  void add_needs_of(const fs::path& real) {
    korv::ElfNeedsC needs;
    std::string error;
    const Bytes bytes = read_bytes(real);
    ASSERT_TRUE(korv::read_elf_needs(bytes, needs, error)) << real << ": " << error;
    for (const std::string& needed : needs.libraries) {
      add(needed);
    }
  }

  std::set<std::string> names_;
  std::vector<std::pair<fs::path, fs::path>> files_;
};

// Every desktop library this machine has, with Mesa's EGL and GLX drivers, its DRI
// drivers and what they all need.
SandboxLibrariesC desktop_sandbox_libraries() {
  SandboxLibrariesC libraries;
  for (const char* name :
       {"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1",
        "libresolv.so.2", "ld-linux-x86-64.so.2", "libstdc++.so.6", "libgcc_s.so.1",
        "libGL.so.1", "libEGL.so.1", "libGLX.so.0", "libOpenGL.so.0", "libGLdispatch.so.0",
        "libgbm.so.1", "libdrm.so.2", "libX11.so.6", "libX11-xcb.so.1", "libxcb.so.1",
        "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3", "libXrandr.so.2",
        "libXrender.so.1", "libXinerama.so.1", "libXxf86vm.so.1",
        "libwayland-client.so.0", "libwayland-cursor.so.0", "libwayland-egl.so.1",
        "libxkbcommon.so.0", "libasound.so.2", "libpulse.so.0",
        "libpulse-simple.so.0", "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0"}) {
    EXPECT_TRUE(is_desktop_library(name) || std::string(name).find("mesa") != std::string::npos ||
                std::string(name) == "libglapi.so.0")
        << name << " is in the sandbox but not among the desktop's libraries";
    libraries.add(name);
  }
  std::error_code missing;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSystemLibraries / "dri", missing)) {
    if (entry.path().extension() == ".so") {
      libraries.add_file(entry.path());
    }
  }
  // Libraries some desktops lack (Linux Mint's among them): nothing in the sandbox may
  // bring them in.
  for (const char* lacking : {"libdecor-0.so.0", "libXss.so.1", "libsamplerate.so.0"}) {
    EXPECT_FALSE(libraries.holds(lacking)) << lacking << " is in the sandbox";
    EXPECT_FALSE(is_desktop_library(lacking)) << lacking;
  }
  return libraries;
}

// Whether bwrap can make its namespaces here (an unprivileged container may forbid it).
bool sandbox_works(const fs::path& folder, std::string& why) {
  if (!fs::exists("/usr/bin/bwrap")) {
    why = "bubblewrap (/usr/bin/bwrap) is not installed";
    return false;
  }
  const e2e::ProcessResultC tried = e2e::run_process(
      folder, "/usr/bin/bwrap", {"--unshare-all", "--ro-bind", "/", "/", "/bin/true"}, {},
      std::chrono::seconds(20));
  if (tried.exit_code != 0) {
    why = "bwrap cannot make namespaces here: " + tried.err;
    return false;
  }
  return true;
}

class PartyPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TEST_TMPDIR");
    root_ = fs::path(tmp != nullptr ? tmp : fs::temp_directory_path().string()) /
            ("self_contained_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "work" / "xdg");
    fs::permissions(root_ / "work" / "xdg", fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Kelp4 cut to its first seconds, built and packed with the real modules.
  fs::path pack_short_kelp4(const std::string& length) {
    const fs::path project = root_ / "project";
    const fs::path source = fs::path(KORV_SOURCE_DIR) / "content" / "kelp4";
    fs::create_directories(project);
    fs::copy(source / "scenes", project / "scenes", fs::copy_options::recursive);
    fs::copy(source / "pictures", project / "pictures", fs::copy_options::recursive);
    fs::copy_file(source / "kelp4.mp3", project / "kelp4.mp3");
    std::string text = read_text(source / "kelp4.json");
    const std::string whole = "\"length\": \"80s\"";
    const std::size_t at = text.find(whole);
    EXPECT_NE(at, std::string::npos) << "Kelp4's length is no longer written as " << whole;
    text.replace(at, whole.size(), "\"length\": \"" + length + "\"");
    std::ofstream(project / "short.json") << text;
    const e2e::ProcessResultC built = e2e::run_process(
        project, KORV_EXECUTABLE, {"build", "short.json", "-o", "short.dmo"}, {});
    EXPECT_EQ(built.exit_code, 0) << built.err;
    const fs::path player = root_ / "work" / "short";
    const e2e::ProcessResultC packed = e2e::run_process(
        project, KORV_EXECUTABLE,
        {"pack", "--player", DEMO_EXECUTABLE, "--doc", "short.dmo", "--music", "kelp4.mp3",
         "--modules", KORV_BIN_DIR, "-o", player.string()},
        {});
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    return player;
  }

  // Runs program (inside the sandbox, /work is root_/work) with the desktop's libraries.
  e2e::ProcessResultC run_in_sandbox(const std::string& program,
                                     const std::vector<std::string>& arguments) {
    const SandboxLibrariesC libraries = desktop_sandbox_libraries();
    std::vector<std::string> words = {"--unshare-all", "--die-with-parent", "--clearenv",
                                      "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
                                      "--dir", kSystemLibraries.string(),
                                      "--symlink", "usr/lib", "/lib",
                                      "--ro-bind", system_library("ld-linux-x86-64.so.2").string(),
                                      "/lib64/ld-linux-x86-64.so.2",
                                      "--ro-bind-try", "/usr/share/glvnd", "/usr/share/glvnd",
                                      "--ro-bind-try", "/usr/share/drirc.d", "/usr/share/drirc.d",
                                      "--bind", (root_ / "work").string(), "/work",
                                      "--chdir", "/work"};
    const std::vector<std::string> binds = libraries.bind_arguments();
    words.insert(words.end(), binds.begin(), binds.end());
    for (const auto& [name, value] :
         {std::pair<const char*, const char*>{"SDL_VIDEODRIVER", "offscreen"},
          {"SDL_AUDIODRIVER", "dummy"}, {"KORV_HEADLESS", "1"}, {"HOME", "/work"},
          {"XDG_RUNTIME_DIR", "/work/xdg"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}}) {
      words.insert(words.end(), {"--setenv", name, value});
    }
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return e2e::run_process(root_, "/usr/bin/bwrap", words, {}, std::chrono::seconds(90));
  }

  fs::path root_;
};

TEST_F(PartyPlayer, PackedPlayerPlaysToItsEndWithOnlyTheDesktopsLibraries) {
  std::string why;
  if (!sandbox_works(root_, why)) {
    GTEST_SKIP() << why;
  }
  const fs::path player = pack_short_kelp4("2s");
  ASSERT_TRUE(fs::exists(player));

  // The sandbox is strict: korv, linked with the system's shared SDL, GLU and the rest,
  // cannot even start.
  fs::copy_file(KORV_EXECUTABLE, root_ / "work" / "korv");
  const e2e::ProcessResultC korv = run_in_sandbox("/work/korv", {"--help"});
  EXPECT_NE(korv.exit_code, 0);
  EXPECT_NE(korv.err.find("error while loading shared libraries"), std::string::npos) << korv.err;

  const auto start = std::chrono::steady_clock::now();
  const e2e::ProcessResultC played = run_in_sandbox("/work/short", {});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(played.timed_out);
  EXPECT_EQ(played.exit_code, 0) << played.err;
  EXPECT_EQ(played.err.find("failed"), std::string::npos) << played.err;
  // It played its two seconds, not an early way out.
  EXPECT_GE(seconds, 1.8) << played.err;
}

// The player, its modules and the libraries its bundle carries ask for no glibc above
// 2.35 and no libstdc++ above GCC 12's, and need only desktop libraries, each other, or
// the SDL inside the player.
TEST_F(PartyPlayer, EveryCarriedFileKeepsToTheDesktopsVersions) {
  const fs::path player = pack_short_kelp4("1s");
  const Bytes bytes = read_bytes(player);
  ResourceBundleC bundle;
  ASSERT_EQ(bundle.read(bytes), BundleReadResult::ok) << bundle.error();

  std::set<std::string> carried;
  for (const BundleEntryC& entry : bundle.entries()) {
    if (entry.type == kResourceTypeLibrary) {
      carried.insert(std::string(entry.name));
    }
  }
  EXPECT_TRUE(carried.count("libmpg123.so.0")) << "fmod.so's decoder travels with the player";
  EXPECT_NE(bundle.find(kResourceTypeFont, kResourceNameFont), nullptr);

  const auto check = [&](const std::string& what, std::span<const std::uint8_t> file,
                         bool is_player) {
    korv::ElfNeedsC needs;
    std::string error;
    ASSERT_TRUE(korv::read_elf_needs(file, needs, error)) << what << ": " << error;
    const std::string glibc = korv::highest_version(needs, "GLIBC_");
    const std::string glibcxx = korv::highest_version(needs, "GLIBCXX_");
    EXPECT_LE(korv::compare_version_numbers(glibc.empty() ? "0" : glibc.substr(6), "2.35"), 0)
        << what << " needs " << glibc;
    EXPECT_LE(korv::compare_version_numbers(glibcxx.empty() ? "0" : glibcxx.substr(8), "3.4.30"),
              0)
        << what << " needs " << glibcxx;
    for (const std::string& library : needs.libraries) {
      EXPECT_TRUE(is_desktop_library(library) || carried.count(library) ||
                  (!is_player && is_player_provided_library(library)))
          << what << " needs " << library;
    }
  };
  check("the player", bytes, true);
  for (const BundleEntryC& entry : bundle.entries()) {
    if (entry.type == kResourceTypeLibrary || entry.type == kResourceTypeModule) {
      check(std::string(entry.name), entry.bytes, false);
    }
  }
}

// A library the modules need that is found in none of the folders given ends the pack,
// naming it, and leaves no player behind.
TEST_F(PartyPlayer, PackNamesALibraryItCannotFind) {
  const fs::path empty = root_ / "no_libraries";
  fs::create_directories(empty);
  const fs::path out = root_ / "work" / "unpacked";
  const e2e::ProcessResultC packed = e2e::run_process(
      root_, KORV_EXECUTABLE,
      {"pack", "--player", DEMO_EXECUTABLE, "--doc", KORV_SOURCE_DIR "/content/sample_scene.wzr",
       "--music", KORV_SOURCE_DIR "/content/kelp4/kelp4.mp3", "--modules", KORV_BIN_DIR,
       "--libraries", empty.string(), "-o", out.string()},
      {});
  EXPECT_EQ(packed.exit_code, 1);
  EXPECT_NE(packed.err.find("a module needs lib"), std::string::npos) << packed.err;
  EXPECT_NE(packed.err.find(empty.string()), std::string::npos) << packed.err;
  EXPECT_FALSE(fs::exists(out));
}

std::string row_of(const std::string& table, const std::string& check) {
  const std::size_t at = table.find("\n" + check);
  return at == std::string::npos ? "" : table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

// The whole check of a good player: every row there, the file's rules kept and the run
// played to its end. (Its Escape times are measured, so the exit code is not asserted
// here; the file checks' is, below.)
TEST_F(PartyPlayer, KorvCheckShowsEveryCheckOfAPackedPlayer) {
  const fs::path player = pack_short_kelp4("2s");
  const e2e::ProcessResultC checked = e2e::run_process(
      root_, KORV_EXECUTABLE, {"check", player.string(), "--timeout", "60"}, {},
      std::chrono::seconds(120));
  ASSERT_FALSE(checked.timed_out);
  EXPECT_TRUE(checked.exit_code == 0 || checked.exit_code == 1) << checked.err;
  const std::string& table = checked.out;
  EXPECT_NE(row_of(table, "libraries beyond a desktop's").find("none"), std::string::npos)
      << table;
  EXPECT_NE(row_of(table, "highest glibc symbol version").find("ok: at most GLIBC_2.35"),
            std::string::npos)
      << table;
  const std::string played = row_of(table, "plays headless to its end");
  EXPECT_NE(played.find("for 2.00 s"), std::string::npos) << table;
  EXPECT_NE(played.find("ok: exit 0"), std::string::npos) << table;
  EXPECT_NE(row_of(table, "start to first frame").find(" s"), std::string::npos) << table;
  EXPECT_NE(row_of(table, "longest frame").find(" ms ("), std::string::npos) << table;
  EXPECT_NE(row_of(table, "setup resolutions").find("640x480 800x600 1024x768"),
            std::string::npos)
      << table;
  for (const char* escape : {"Escape while playing", "Escape while loading"}) {
    const std::string row = row_of(table, escape);
    if (row.find("not checked") == std::string::npos) {
      EXPECT_NE(row.find("with 0"), std::string::npos) << table;
    }
  }
  const e2e::ProcessResultC files = e2e::run_process(
      root_, KORV_EXECUTABLE, {"check", player.string(), "--files-only"}, {});
  EXPECT_EQ(files.exit_code, 0) << files.out << files.err;
}

// A player whose bundle lost the libraries its modules need breaks the rule, and the
// table names each library and the module that needs it.
TEST_F(PartyPlayer, KorvCheckBreaksAPlayerThatNeedsMoreThanADesktopHas) {
  const fs::path player = pack_short_kelp4("1s");
  const Bytes bytes = read_bytes(player);
  ResourceBundleC bundle;
  ASSERT_EQ(bundle.read(bytes), BundleReadResult::ok) << bundle.error();
  BundleWriterC writer;
  std::string error;
  for (const BundleEntryC& entry : bundle.entries()) {
    if (entry.type != kResourceTypeLibrary) {
      ASSERT_TRUE(writer.add(std::string(entry.type), std::string(entry.name),
                             Bytes(entry.bytes.begin(), entry.bytes.end()), error))
          << error;
    }
  }
  Bytes broken(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bundle.start()));
  const Bytes new_bundle = writer.write(broken.size());
  broken.insert(broken.end(), new_bundle.begin(), new_bundle.end());
  const fs::path broken_path = root_ / "work" / "broken";
  std::ofstream(broken_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(broken.data()), static_cast<std::streamsize>(broken.size()));

  const e2e::ProcessResultC checked =
      e2e::run_process(root_, KORV_EXECUTABLE, {"check", broken_path.string(), "--files-only"}, {});
  EXPECT_EQ(checked.exit_code, 1) << checked.out << checked.err;
  const std::string row = row_of(checked.out, "libraries beyond a desktop's");
  EXPECT_NE(row.find("libmpg123.so.0 (fmod.so)"), std::string::npos) << checked.out;
  EXPECT_NE(row.find("libjpeg.so.62 (jp2.so)"), std::string::npos) << checked.out;
  EXPECT_NE(row.find("BROKEN"), std::string::npos) << checked.out;
  // The glibc rule still holds: only the broken rule says so.
  EXPECT_NE(row_of(checked.out, "highest glibc symbol version").find("ok:"), std::string::npos)
      << checked.out;
}

// The check holds a player to the narrowed list: a module built against Debian's shared
// SDL needs libdecor, libXss and libsamplerate, which some desktops lack, and the table
// names just those, not the X11, Wayland and sound libraries every desktop has.
TEST_F(PartyPlayer, KorvCheckNamesTheLibrariesSomeDesktopsLack) {
  const fs::path shared_sdl = system_library("libSDL2-2.0.so.0");
  if (shared_sdl.empty()) {
    GTEST_SKIP() << "no shared SDL on this machine";
  }
  korv::ElfNeedsC sdl_needs;
  std::string error;
  const Bytes sdl = read_bytes(shared_sdl);
  ASSERT_TRUE(korv::read_elf_needs(sdl, sdl_needs, error)) << error;
  const std::set<std::string> sdl_libraries(sdl_needs.libraries.begin(),
                                            sdl_needs.libraries.end());
  if (sdl_libraries.count("libdecor-0.so.0") == 0) {
    GTEST_SKIP() << "this machine's shared SDL does not need libdecor";
  }

  const fs::path player = pack_short_kelp4("1s");
  const Bytes bytes = read_bytes(player);
  ResourceBundleC bundle;
  ASSERT_EQ(bundle.read(bytes), BundleReadResult::ok) << bundle.error();
  BundleWriterC writer;
  for (const BundleEntryC& entry : bundle.entries()) {
    ASSERT_TRUE(writer.add(std::string(entry.type), std::string(entry.name),
                           Bytes(entry.bytes.begin(), entry.bytes.end()), error))
        << error;
  }
  ASSERT_TRUE(writer.add(std::string(kResourceTypeModule), "shared_sdl.so", sdl, error)) << error;
  Bytes changed(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bundle.start()));
  const Bytes new_bundle = writer.write(changed.size());
  changed.insert(changed.end(), new_bundle.begin(), new_bundle.end());
  const fs::path changed_path = root_ / "work" / "with_shared_sdl";
  std::ofstream(changed_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(changed.data()),
             static_cast<std::streamsize>(changed.size()));

  const e2e::ProcessResultC checked = e2e::run_process(
      root_, KORV_EXECUTABLE, {"check", changed_path.string(), "--files-only"}, {});
  EXPECT_EQ(checked.exit_code, 1) << checked.out << checked.err;
  const std::string row = row_of(checked.out, "libraries beyond a desktop's");
  EXPECT_NE(row.find("BROKEN"), std::string::npos) << checked.out;
  for (const char* lacking : {"libdecor-0.so.0", "libXss.so.1", "libsamplerate.so.0"}) {
    if (sdl_libraries.count(lacking) != 0) {
      EXPECT_NE(row.find(std::string(lacking) + " (shared_sdl.so)"), std::string::npos)
          << checked.out;
    }
  }
  for (const char* everywhere : {"libX11.so.6", "libXi.so.6", "libwayland-client.so.0",
                                 "libxkbcommon.so.0", "libasound.so.2", "libpulse.so.0"}) {
    EXPECT_EQ(row.find(everywhere), std::string::npos) << checked.out;
  }
}

}  // namespace
