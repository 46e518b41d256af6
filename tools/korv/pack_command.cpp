// korv pack: makes a production player by appending a resource bundle (the five
// modules, the document, the music and the setup dialog's pictures) to a copy of a
// built demo.
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "animation/sound/music_file.h"
#include "bundle/bundle_format.h"
#include "bundle/bundle_writer.h"
#include "bundle/resource_bundle.h"
#include "engine/chunk/file_chunk_loader.h"
#include "engine/registry/module_list.h"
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
    {"o", "OUT", "the player to write"},
};

// What pack carries, each read whole with the limit its reader in the player has. A
// player is its program and at most one bundle of these, so 4 GiB holds any.
constexpr korv::FileLimitC kPlayerLimit{std::uint64_t{4} << 30, "a player"};
constexpr korv::FileLimitC kModuleLimit{korv::kMaxModuleFileBytes, "a module"};
constexpr korv::FileLimitC kPictureLimit{std::uint64_t{256} << 20, "a picture"};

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
  for (const char* module : kAllModuleNames) {
    if (!add(kResourceTypeModule, module, modules_folder / module, kModuleLimit)) {
      return korv_fail("pack", error);
    }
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
    "[--title TEXT] -o OUT",
    "Appends a resource bundle to a copy of the player: the modules fmod.so, wzr.so,\n"
    "img.so, jp2.so and png2.so (type DLL), the document (DMO demo), the music\n"
    "(MP3 music), with --pictures the setup dialog's pictures setup.png and loading.png\n"
    "(PNG setup, PNG loading; 400x200; without it the dialog shows none) and with\n"
    "--title the windows' title (TXT title; default Kelp4). OUT is executable; demo /ea\n"
    "writes the carried modules and data back out. The bundle's bytes are described in\n"
    "docs/bundle.md. --msaa N makes the player draw with N samples per pixel (smooth\n"
    "edges; TXT samples).",
    kOptions,
    run_pack,
};
