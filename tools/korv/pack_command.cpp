// korv pack: makes a production player by appending a resource bundle (the five
// modules, the document, the music and the setup dialog's pictures) to a copy of a
// built demo.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "animation/sound/music_file.h"
#include "bundle/bundle_format.h"
#include "bundle/bundle_writer.h"
#include "bundle/desktop_libraries.h"
#include "bundle/resource_bundle.h"
#include "engine/chunk/file_chunk_loader.h"
#include "engine/registry/module_list.h"
#include "platform/elf_dependencies.h"
#include "platform/memory_module.h"
#include "platform/output_file.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "player/dialog/dialog_picture.h"
#include "tools/korv/command.h"
#include "tools/korv/playback_setup.h"

namespace {

namespace fs = std::filesystem;

constexpr OptionSpecC kOptions[] = {
    {"player", "FILE", "the demo executable to copy (a bundle it already carries is replaced)"},
    {"doc", "DOC", "the document to carry"},
    {"music", "MP3", "the music to carry"},
    {"msaa", "N", "samples per pixel the player draws with: 2, 4, 8 or 16 (default: one)"},
    {"modules", "DIR", "folder of fmod.so, wzr.so, img.so, jp2.so, png2.so (default: the player's)"},
    {"pictures", "DIR", "folder of setup.png and loading.png, the dialog's pictures (default: none)"},
    {"title", "TEXT", "the setup dialog's and loading window's title (default: Kelp4)"},
    {"font", "TTF", "the bitmap text's font (default: DejaVu Sans Mono of fonts-dejavu-core)"},
    {"libraries", "DIRS", "colon-separated folders to find the modules' libraries in "
                          "(default: the system's)"},
    {"o", "OUT", "the player to write"},
};

// What pack carries, each read whole with the limit its reader in the player has. A
// player is its program and at most one bundle of these, so 4 GiB holds any.
constexpr korv::FileLimitC kPlayerLimit{std::uint64_t{4} << 30, "a player"};
constexpr korv::FileLimitC kModuleLimit{korv::kMaxModuleFileBytes, "a module"};
constexpr korv::FileLimitC kPictureLimit{std::uint64_t{256} << 20, "a picture"};
constexpr korv::FileLimitC kFontLimit{std::uint64_t{64} << 20, "a font"};

constexpr char kDefaultFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr char kSystemLibraryFolders[] =
    "/usr/lib/x86_64-linux-gnu:/lib/x86_64-linux-gnu:/usr/lib/aarch64-linux-gnu:"
    "/lib/aarch64-linux-gnu:/usr/lib64:/usr/lib:/lib";
// A module's libraries and theirs: no real chain is this deep.
constexpr int kMaxLibraryDepth = 16;

bool read_file(const fs::path& path, const korv::FileLimitC& limit,
               std::vector<std::uint8_t>& bytes, std::string& error) {
  std::string reason;
  if (!korv::read_regular_file(path.c_str(), limit, bytes, reason)) {
    error = "cannot read " + path.string() + ": " + reason;
    return false;
  }
  return true;
}

// The bare player: its bytes without a bundle it may already carry.
bool read_player(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  if (!read_file(path, kPlayerLimit, bytes, error)) {
    return false;
  }
  // A bundle of either layout is replaced, and so is one whose end was cut off, once
  // its head shows where the bare player ends.
  ResourceBundleC bundle;
  const BundleReadResult result = bundle.read(bytes);
  if (result == BundleReadResult::damaged ||
      (result == BundleReadResult::cut && bundle.start() >= bytes.size())) {
    error = korv::printable_text(path.string()) + " carries a damaged resource bundle: " +
            bundle.error();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(bundle.start()));
  return true;
}

// Written through a temporary file beside out, so a failed or interrupted run never
// leaves half a player and the player being copied may itself be the output. The
// player is executable by whoever the umask lets run it.
bool write_player(const fs::path& out, const std::vector<std::uint8_t>& player,
                  const std::vector<std::uint8_t>& bundle, std::string& error) {
  korv::OutputFileC file;
  return file.open(out.string(), error, 0777) && file.write(player.data(), player.size(), error) &&
         file.write(bundle.data(), bundle.size(), error) && file.commit(error);
}

// Adds the dialog's picture NAME.png from folder when it is one the player can show.
bool add_picture(BundleWriterC& writer, const fs::path& folder, const char* name,
                 std::string& error) {
  const fs::path path = folder / (std::string(name) + ".png");
  std::vector<std::uint8_t> bytes;
  if (!read_file(path, kPictureLimit, bytes, error)) {
    return false;
  }
  DialogPictureC picture;
  std::string why;
  if (!decode_dialog_picture(std::as_bytes(std::span(bytes)), picture, why)) {
    error = path.string() + " is not a picture the player can show: " + why;
    return false;
  }
  if (picture.width != kDialogPictureWidth || picture.height != kDialogPictureHeight) {
    std::fprintf(stderr, "korv pack: %s is %dx%d, not %dx%d: the player scales it\n",
                 path.string().c_str(), picture.width, picture.height, kDialogPictureWidth,
                 kDialogPictureHeight);
  }
  return writer.add(kResourceTypePicture, name, std::move(bytes), error);
}

std::vector<std::string> split_folders(const std::string& text) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t colon = text.find(':', start);
    const std::string folder = text.substr(start, colon == std::string::npos ? colon : colon - start);
    if (!folder.empty()) {
      folders.push_back(folder);
    }
    if (colon == std::string::npos) {
      break;
    }
    start = colon + 1;
  }
  return folders;
}

// The libraries the modules need that neither a desktop has nor the player provides,
// found in the folders and read whole, each after the libraries it needs itself.
class CarriedLibrariesC {
 public:
  explicit CarriedLibrariesC(std::vector<std::string> folders) : folders_(std::move(folders)) {}

  // Adds what the ELF file bytes (from where) needs. Bytes that are no ELF file at all
  // need nothing here: the player refuses them when it loads them, as it always has.
  bool add_needs_of(std::span<const std::uint8_t> bytes, const std::string& where, int depth,
                    std::string& error) {
    constexpr std::uint8_t kElfMagic[] = {0x7F, 'E', 'L', 'F'};
    if (bytes.size() < sizeof kElfMagic || !std::equal(std::begin(kElfMagic), std::end(kElfMagic),
                                                        bytes.begin())) {
      return true;
    }
    korv::ElfNeedsC needs;
    std::string why;
    if (!korv::read_elf_needs(bytes, needs, why)) {
      error = korv::printable_text(where) + ": " + why;
      return false;
    }
    for (const std::string& name : needs.libraries) {
      if (is_desktop_library(name) || is_player_provided_library(name) || known(name)) {
        continue;
      }
      if (depth >= kMaxLibraryDepth) {
        error = korv::printable_text(where) + ": its libraries need each other in a loop";
        return false;
      }
      if (name.find('/') != std::string::npos || name.empty()) {
        error = korv::printable_text(where) + " names a library by a path: " +
                korv::printable_text(name);
        return false;
      }
      visiting_.push_back(name);
      std::vector<std::uint8_t> library;
      if (!find(name, library, error) || !add_needs_of(library, name, depth + 1, error)) {
        return false;
      }
      std::erase(visiting_, name);
      carried_.push_back({name, std::move(library)});
    }
    return true;
  }

  bool write_to(BundleWriterC& writer, std::string& error) {
    for (auto& [name, bytes] : carried_) {
      if (!writer.add(kResourceTypeLibrary, name, std::move(bytes), error)) {
        return false;
      }
    }
    return true;
  }

 private:
  bool known(const std::string& name) const {
    return std::find(visiting_.begin(), visiting_.end(), name) != visiting_.end() ||
           std::any_of(carried_.begin(), carried_.end(),
                       [&](const auto& entry) { return entry.first == name; });
  }

  bool find(const std::string& name, std::vector<std::uint8_t>& bytes, std::string& error) {
    for (const std::string& folder : folders_) {
      // The system's names are links to the versioned files.
      std::error_code missing;
      const fs::path path = fs::canonical(fs::path(folder) / name, missing);
      if (!missing) {
        return read_file(path, kModuleLimit, bytes, error);
      }
    }
    error = "a module needs " + korv::printable_text(name) + ", found in none of " +
            korv::printable_text(join_folders());
    return false;
  }

  std::string join_folders() const {
    std::string text;
    for (const std::string& folder : folders_) {
      text += (text.empty() ? "" : ":") + folder;
    }
    return text;
  }

  std::vector<std::string> folders_;
  std::vector<std::string> visiting_;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> carried_;
};

// A title the windows can show as it is: 1 to 255 bytes of printable text (no control
// characters, no broken UTF-8; a backslash, which printable_text doubles, is fine).
bool valid_title(const std::string& title) {
  std::string without_backslashes = title;
  std::erase(without_backslashes, '\\');
  return !title.empty() && title.size() <= kBundleMaxNameLength &&
         korv::printable_text(without_backslashes) == without_backslashes;
}

int run_pack(const CommandArgumentsC& arguments) {
  if (!arguments.positional().empty()) {
    return korv_usage_error("pack", "takes no words besides its options");
  }
  const std::string* player_path = arguments.value("player");
  const std::string* document_path = arguments.value("doc");
  const std::string* music_path = arguments.value("music");
  const std::string* out_path = arguments.value("o");
  if (player_path == nullptr || document_path == nullptr || music_path == nullptr ||
      out_path == nullptr) {
    return korv_usage_error("pack", "--player, --doc, --music and -o are needed");
  }
  const std::string* modules_option = arguments.value("modules");
  const fs::path modules_folder = modules_option != nullptr
                                      ? fs::path(*modules_option)
                                      : fs::path(*player_path).parent_path();
  const std::string* pictures_option = arguments.value("pictures");
  const std::string* title = arguments.value("title");
  if (title != nullptr && !valid_title(*title)) {
    return korv_usage_error("pack", "--title takes 1 to 255 bytes of printable text");
  }

  std::int32_t samples = 0;
  if (const std::string* text = arguments.value("msaa")) {
    if (!parse_samples(*text, samples)) {
      return korv_usage_error("pack", std::string(kSamplesUsage) + ", not '" + *text + "'");
    }
  }

  std::string error;
  std::vector<std::uint8_t> player;
  if (!read_player(*player_path, player, error)) {
    return korv_fail("pack", error);
  }
  BundleWriterC writer;
  const auto add = [&](const char* type, const char* name, const fs::path& path,
                       const korv::FileLimitC& limit) {
    std::vector<std::uint8_t> bytes;
    if (!read_file(path, limit, bytes, error)) {
      return false;
    }
    // No module, document or music of no bytes can play.
    if (bytes.empty()) {
      error = path.string() + " is empty";
      return false;
    }
    return writer.add(type, name, std::move(bytes), error);
  };
  const std::string* libraries_option = arguments.value("libraries");
  CarriedLibrariesC libraries(
      split_folders(libraries_option != nullptr ? *libraries_option : kSystemLibraryFolders));
  for (const char* module : kAllModuleNames) {
    const fs::path path = modules_folder / module;
    std::vector<std::uint8_t> bytes;
    if (!read_file(path, kModuleLimit, bytes, error)) {
      return korv_fail("pack", error);
    }
    if (bytes.empty()) {
      return korv_fail("pack", path.string() + " is empty");
    }
    if (!libraries.add_needs_of(bytes, path.string(), 0, error) ||
        !writer.add(kResourceTypeModule, module, std::move(bytes), error)) {
      return korv_fail("pack", error);
    }
  }
  // The libraries go before the modules' entries are read back, in the order they map.
  if (!libraries.write_to(writer, error)) {
    return korv_fail("pack", error);
  }
  const std::string* font_option = arguments.value("font");
  if (!add(kResourceTypeFont, kResourceNameFont, font_option != nullptr ? *font_option : kDefaultFont,
           kFontLimit)) {
    return korv_fail("pack", error);
  }
  if (!add(kResourceTypeDocument, kResourceNameDocument, *document_path,
           FileChunkLoaderC::kFileLimit) ||
      !add(kResourceTypeMusic, kResourceNameMusic, *music_path, kMusicFileLimit)) {
    return korv_fail("pack", error);
  }
  // Only pictures named here are carried: another production's player shows no
  // artwork of ours.
  if (pictures_option != nullptr) {
    for (const char* picture : {kResourceNameSetupPicture, kResourceNameLoadingPicture}) {
      if (!add_picture(writer, *pictures_option, picture, error)) {
        return korv_fail("pack", error);
      }
    }
  }
  if (title != nullptr &&
      !writer.add(kResourceTypeText, kResourceNameTitle,
                  std::vector<std::uint8_t>(title->begin(), title->end()), error)) {
    return korv_fail("pack", error);
  }
  // One sample is what a bundle without the entry draws: nothing to carry.
  if (samples > 1) {
    const std::string text = std::to_string(samples);
    if (!writer.add(kResourceTypeText, kResourceNameSamples,
                    std::vector<std::uint8_t>(text.begin(), text.end()), error)) {
      return korv_fail("pack", error);
    }
  }
  const std::vector<std::uint8_t> bundle = writer.write(player.size());
  if (!write_player(*out_path, player, bundle, error)) {
    return korv_fail("pack", error);
  }
  std::printf("%s: player %zu bytes, bundle %zu bytes\n", out_path->c_str(), player.size(),
              bundle.size());
  return KORV_EXIT_OK;
}

}  // namespace

extern const KorvCommandC korv_command_pack = {
    "pack",
    "make a production player: a copy of demo carrying its modules, document and music",
    "korv pack --player demo --doc DOC --music MP3 [--modules DIR] [--pictures DIR] "
    "[--title TEXT] [--font TTF] [--libraries DIRS] -o OUT",
    "Appends a resource bundle to a copy of the player: the modules fmod.so, wzr.so,\n"
    "img.so, jp2.so and png2.so (type DLL), the document (DMO demo), the music\n"
    "(MP3 music), with --pictures the setup dialog's pictures setup.png and loading.png\n"
    "(PNG setup, PNG loading; 400x200; without it the dialog shows none) and with\n"
    "--title the windows' title (TXT title; default Kelp4). The libraries the modules\n"
    "need beyond a desktop's (glibc, libstdc++, libGL, X11, Wayland, ALSA, PulseAudio;\n"
    "SDL is the player's own) travel as LIB entries named by their file names, and the\n"
    "bitmap text's font as TTF font. OUT is executable; demo /ea\n"
    "writes the carried modules and data back out. The bundle's bytes are described in\n"
    "docs/bundle.md. --msaa N makes the player draw with N samples per pixel (smooth\n"
    "edges; TXT samples).",
    kOptions,
    run_pack,
};
