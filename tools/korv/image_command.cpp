// korv image: decodes one image file with the image importers of the loaded modules
// (png2, jp2 and any in the plugins folder) and prints its size, channels, bits and
// format, as the importer's info line gives them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "animation/files/image_importable.h"
#include "tools/korv/command.h"
#include "tools/korv/json_value.h"
#include "tools/korv/toolbox.h"

namespace {

constexpr OptionSpecC kOptions[] = {
    {"json", nullptr, "print one JSON object instead of a line of text"},
};

// The five values parse_info reads from an importer's info line. run_image makes a new one for
// each importer, so a failed parse leaves nothing behind for the next.
struct ImageInfoC {
  std::string format;
  unsigned width = 0;
  unsigned height = 0;
  unsigned channels = 0;
  unsigned bits = 0;
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The extension must arrive in lower case and without its dot; only the class's own names are
// lowered here. A class offering "PNG" therefore matches the file extension "png".
bool takes_extension(PluginClass::ClassDescC& desc, const std::string& extension) {
  for (std::int32_t i = 0; i < desc.get_extension_count(); ++i) {
    const char* name = desc.get_extension(i);
    if (name != nullptr && lower(name) == extension) {
      return true;
    }
  }
  return false;
}

// The image importer classes that read files: those offering the file's extension
// first, then the others (the importers look at the bytes, not the name).
std::vector<PluginClass::ClassDescC*> image_readers(ClassRegistryC& registry,
                                                    const std::string& extension) {
  // Two lists keep the registry's order within each group. For "png", classes B (jp2), A (png), C
  // (png) come out as A, C, B.
  std::vector<PluginClass::ClassDescC*> first;
  std::vector<PluginClass::ClassDescC*> rest;
  for (std::int32_t i = 0; i < registry.get_class_count(); ++i) {
    PluginClass::ClassDescC* desc = registry.get_classdesc_at(static_cast<std::uint32_t>(i));
    // Keeps image importers that offer at least one extension; one that offers none is not counted
    // as a file reader.
    if (desc == nullptr || desc->get_super_class_id() != SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER) ||
        desc->get_extension_count() <= 0) {
      continue;
    }
    (takes_extension(*desc, extension) ? first : rest).push_back(desc);
  }
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// "png, 227 x 149, 3 channels, 8 bits" (docs/image-modules.md).
bool parse_info(const std::string& info, ImageInfoC& out) {
  // Room for the 31 characters that %31[^,] may store and the closing zero. A longer format name
  // fails, because the comma expected next does not follow.
  char format[32] = {};
  // All five conversions must succeed. On fewer, some fields of out may already be written, so the
  // caller must not use it after false.
  if (std::sscanf(info.c_str(), "%31[^,], %u x %u, %u channels, %u bits", format, &out.width,
                  &out.height, &out.channels, &out.bits) != 5) {
    return false;
  }
  out.format = format;
  return true;
}

int run_image(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("image", "expects one image file");
  }
  const std::string& path = arguments.positional()[0];
  ToolboxC toolbox;
  // extension() includes the dot: "a/Photo.PNG" gives ".PNG", lowered to ".png" and then cut to
  // "png". A name without an extension gives an empty string, from which erasing is skipped.
  std::string extension = lower(std::filesystem::path(path).extension().string());
  if (!extension.empty()) {
    extension.erase(0, 1);
  }
  const std::vector<PluginClass::ClassDescC*> readers = image_readers(toolbox.registry(), extension);
  if (readers.empty()) {
    return korv_fail("image", "no image module is loaded (png2.so and jp2.so beside korv)");
  }
  std::string first_error;
  for (PluginClass::ClassDescC* desc : readers) {
    // A class that yields no object is passed over without recording an error, and the next reader
    // is tried.
    ModuleObjectC* object = toolbox.registry().create_instance(desc->get_class_id());
    if (object == nullptr) {
      continue;
    }
    auto* importer = static_cast<ImageImportableC*>(object);
    const bool read = importer->load_file(path.c_str(), nullptr);
    // Copied into a string before release(), so nothing below reads through a pointer obtained
    // from the importer. A null info becomes an empty string, which parse_info rejects.
    const std::string info = importer->get_info() != nullptr ? importer->get_info() : "";
    importer->release();
    ImageInfoC image;
    // Success needs both the importer's own result and an info line in the expected form;
    // otherwise the loop goes on to the next reader.
    if (read && parse_info(info, image)) {
      if (arguments.has("json")) {
        JsonValueC json = JsonValueC::object();
        json.set("width", image.width);
        json.set("height", image.height);
        json.set("channels", image.channels);
        json.set("bit_depth", image.bits);
        json.set("format", image.format);
        std::fputs(json.to_json().c_str(), stdout);
      } else {
        std::printf("%s: %s, %u x %u, %u channels, %u bits (%s)\n", path.c_str(),
                    image.format.c_str(), image.width, image.height, image.channels, image.bits,
                    desc->get_class_name());
      }
      return KORV_EXIT_OK;
    }
    // Keeps the first message, which comes from a reader offering the file's extension if there is
    // one, and so tends to say more than a later reader of another format. The 7 is the length of
    // "error: ": "error: bad header" is reported as "bad header".
    if (first_error.empty()) {
      first_error = info.rfind("error: ", 0) == 0 ? info.substr(7)
                                                  : std::string("the image does not decode");
    }
  }
  return korv_fail("image", path + ": " + first_error);
}

}  // namespace

extern const KorvCommandC korv_command_image = {
    "image",
    "decode one image file with the image modules and print what it holds",
    "korv image FILE [--json]",
    "Reads FILE with the image importers beside korv (png2.so: PNG; jp2.so: JPEG and\n"
    "JPEG 2000), choosing by the file's contents, and prints its width, height, channels\n"
    "(1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha or CMYK), bits per channel and\n"
    "format (png, jpeg, jp2, j2k). --json prints {\"width\", \"height\", \"channels\",\n"
    "\"bit_depth\", \"format\"}. A file that does not decode: one line on stderr, exit 1.",
    kOptions,
    run_image,
};
