// korv convert: reads a scene file (a WZR scene, a plain 3ds Max ASCII export, or a
// format assimp reads) and writes it as a WZR scene that the WZR importer imports.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/output_file.h"
#include "platform/printable_text.h"
#include "tools/convert/scene_convert.h"
#include "tools/korv/command.h"

namespace {

// Each entry names an argument, so parse demands a value for each of them. The one-letter name "o"
// is what lets parse accept "-o" beside "--o".
constexpr OptionSpecC kOptions[] = {
    {"o", "OUT", "the WZR scene to write"},
    {"form", "plain|wzr",
     "how IN is laid out: plain (a plain export: world-space nodes and vertices) or wzr "
     "(already in the WZR form); default: wzr for .wzr files, plain for the rest"},
    {"animation", "NAME", "formats with several animations: the one to take, by name or index "
                          "(default: the first)"},
};

// Checks the command line, converts in memory, prints the notes and then writes OUT and the
// pictures. Wrong usage returns KORV_EXIT_USAGE; a failed conversion or write returns
// KORV_EXIT_FAILED.
int run_convert(const CommandArgumentsC& arguments) {
  const std::string* out = arguments.value("o");
  if (arguments.positional().size() != 1 || out == nullptr) {
    return korv_usage_error("convert", "takes one scene file and -o OUT");
  }
  ConvertOptionsC options;
  // Without --form the field keeps the default that ConvertOptionsC gives it.
  if (const std::string* form = arguments.value("form")) {
    if (*form == "plain") {
      options.form = SceneFormC::plain;
    } else if (*form == "wzr") {
      options.form = SceneFormC::wzr;
    } else {
      return korv_usage_error("convert", "--form is plain or wzr, not " + korv::printable_text(*form));
    }
  }
  if (const std::string* animation = arguments.value("animation")) {
    options.animation = *animation;
  }
  const std::string& in = arguments.positional().front();
  ConvertedSceneC converted;
  std::string error;
  // This comes before OUT is opened, so a scene that cannot be converted leaves an existing OUT
  // untouched.
  if (!convert_scene_file(in, options, converted, error)) {
    return korv_fail("convert", error);
  }
  // What the reader and the conversion noticed goes to stderr; the scene is written.
  for (const std::string& message : converted.messages) {
    std::fprintf(stderr, "korv convert: %s: %s\n", korv::printable_text(in).c_str(),
                 one_line(message).c_str());
  }
  for (const std::string& warning : converted.warnings) {
    std::fprintf(stderr, "korv convert: warning: %s\n", one_line(warning).c_str());
  }
  for (const std::string& fill_in : converted.fill_ins) {
    std::fprintf(stderr, "korv convert: filled in: %s\n", one_line(fill_in).c_str());
  }
  // The || chain stops at the first step that fails, and error then holds that step's message. A
  // new step belongs before commit, which ends the writing.
  korv::OutputFileC file;
  if (!file.open(*out, error) || !file.write(converted.text.data(), converted.text.size(), error) ||
      !file.commit(error)) {
    return korv_fail("convert", error);
  }
  // Textures stored inside IN go beside OUT, under the names its materials give them.
  const std::filesystem::path folder = std::filesystem::path(*out).parent_path();
  for (const ScenePictureC& picture : converted.pictures) {
    // For "-o out/a.wzr" the folder is "out" and a picture "b.png" goes to "out/b.png". For "-o
    // a.wzr" the parent path is empty, and joining it leaves just "b.png", in the current
    // directory.
    const std::string path = (folder / picture.name).string();
    // Each picture gets its own output file and commit. OUT is already committed here, so when a
    // picture fails the command returns KORV_EXIT_FAILED while OUT and the pictures before it stay
    // written.
    korv::OutputFileC written;
    if (!written.open(path, error) || !written.write(picture.bytes.data(), picture.bytes.size(), error) ||
        !written.commit(error)) {
      return korv_fail("convert", error);
    }
    std::fprintf(stderr, "korv convert: wrote the texture stored in the scene as %s\n",
                 korv::printable_text(path).c_str());
  }
  return KORV_EXIT_OK;
}

}  // namespace

// A const object at namespace scope is private to its source file by default. The extern gives it
// external linkage, which the table in command_table.cpp needs to take its address.
extern const KorvCommandC korv_command_convert = {
    "convert",
    "write a scene file (WZR, plain 3ds Max ASCII export, or an assimp format) as a WZR scene",
    "korv convert IN -o OUT.wzr [--form plain|wzr] [--animation NAME]",
    "Reads IN into the scene model and writes it as WZR scene text, which the WZR importer\n"
    "imports like any .wzr file. A plain export (world-space node transforms and vertices)\n"
    "is brought into the WZR form first: vertices in their node's space, each transform\n"
    "relative to its parent, cameras relative to their parents' positions, a camera's\n"
    "turn about its view as its roll. What the reader notices about IN, what the WZR form\n"
    "cannot hold and what was filled in are printed on stderr. A file that cannot be\n"
    "converted (not a scene, a singular node transform, a parent cycle) fails with one\n"
    "line naming the node and what is wrong; OUT is then left as it was. Textures stored\n"
    "inside IN (binary glTF, FBX) are written beside OUT as the picture files its\n"
    "materials name.",
    kOptions,
    run_convert,
};
