// korv view: shows a WZR scene file at once. It builds a document in memory around the
// file (one layer holding one "WZR Player" effect that fills the layout, playing the
// scene at its own frame speed for its own length) and plays it like korv play, or
// renders its frames like korv render with --render DIR.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "animation/device/device_list.h"
#include "animation/device/device_object.h"
#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/import_interface.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/time_segment.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "animation/time/time_base.h"
#include "engine/document/document.h"
#include "engine/document/document_writer.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "tools/korv/command.h"
#include "tools/korv/toolbox.h"

namespace {

constexpr OptionSpecC kOptions[] = {
    {"mode", "N", "drawing mode 0-8 (default 3, \"VA Material\")"},
    {"camera", "N", "the scene's camera to look through (default 0)"},
    {"render", "DIR", "render the frames into DIR as korv render does, instead of playing"},
    {"fps", "N", "with --render: frames per second of scene time (default 60)"},
    {"size", "WxH", "with --render: frame size in pixels (default: the layout size)"},
    {"from", "TICKS", "scene time to start at (default 0)"},
    {"to", "TICKS", "with --render: draw frames before this scene time (default: the end)"},
    {"frames", "K,K,...", "with --render: draw only these frame numbers"},
    {"window", "WxH", "window size in pixels when playing (default: the layout size)"},
    {"fullscreen", nullptr, "play full screen"},
};

const ClassIdentifierC kWzrImporter{0x7031F600, 0x748B4C00};
const ClassIdentifierC kWzrPlayer{0x0B492400, 0x52474F00};
const ClassIdentifierC kOpenGLDevice{0x00000000, 0x00002710};
constexpr std::uint32_t kImageImporters = 0x2000001;

// The effect's gizmos and parameters, by position.
constexpr std::int32_t kTransformGizmo = 0;
constexpr std::int32_t kAttributesGizmo = 1;
constexpr std::int32_t kPositionParam = 0;
constexpr std::int32_t kSizeParam = 0;
constexpr std::int32_t kFpsParam = 1;
constexpr std::int32_t kCameraParam = 2;
constexpr std::int32_t kModeParam = 3;

bool parse_int(const std::string& text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && !text.empty();
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Hands the scene's textures to the image importers of the loaded modules, as an
// editing host does: the path as written, or else beside the scene file.
class ViewImportC : public ImportInterfaceC {
 public:
  ViewImportC(ClassRegistryC& registry, FileListC& files, std::filesystem::path scene_folder)
      : registry_(registry), files_(files), scene_folder_(std::move(scene_folder)) {}

  FileHandleC* request_file(const char* path, const SuperClassIdC& super_filter,
                            const ClassIdentifierC& class_filter) override {
    if (path == nullptr || *path == '\0') {
      return nullptr;
    }
    const auto known = handles_.find(path);
    if (known != handles_.end()) {
      return known->second;
    }
    FileHandleC* handle = import(path, super_filter, class_filter);
    handles_[path] = handle;
    return handle;
  }
  void importer_created(ImportableBaseC*, std::int32_t) override {}

  const std::vector<std::string>& missing() const { return missing_; }

 private:
  FileHandleC* import(const std::string& path, const SuperClassIdC& super_filter,
                      const ClassIdentifierC& class_filter) {
    std::string written = path;
    std::replace(written.begin(), written.end(), '\\', '/');
    std::filesystem::path file(written);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
      file = scene_folder_ / std::filesystem::path(written).filename();
      if (!std::filesystem::is_regular_file(file, error)) {
        file = scene_folder_ / written;
      }
    }
    if (!std::filesystem::is_regular_file(file, error)) {
      missing_.push_back(path + " (not found)");
      return nullptr;
    }
    const std::string extension = lower(file.extension().string().substr(file.has_extension() ? 1 : 0));
    for (std::int32_t i = 0; i < registry_.get_class_count(); ++i) {
      PluginClass::ClassDescC* desc = registry_.get_classdesc_at(static_cast<std::uint32_t>(i));
      if (desc == nullptr || desc->get_super_class_id() != SuperClassIdC(kImageImporters) ||
          (super_filter.get_id() != 0 && desc->get_super_class_id() != super_filter) ||
          (class_filter != ClassIdentifierC() && desc->get_class_id() != class_filter)) {
        continue;
      }
      bool takes = false;
      for (std::int32_t e = 0; e < desc->get_extension_count(); ++e) {
        const char* name = desc->get_extension(e);
        takes = takes || (name != nullptr && lower(name) == extension);
      }
      if (!takes) {
        continue;
      }
      auto* importer = dynamic_cast<ImportableBaseC*>(registry_.create_instance(desc->get_class_id()));
      if (importer == nullptr) {
        continue;
      }
      if (importer->load_file(file.string().c_str(), this)) {
        return files_.add_file(importer, 0);
      }
      importer->release();
    }
    missing_.push_back(path + " (no image module reads it)");
    return nullptr;
  }

  ClassRegistryC& registry_;
  FileListC& files_;
  std::filesystem::path scene_folder_;
  std::map<std::string, FileHandleC*> handles_;
  std::vector<std::string> missing_;
};

template <typename Param>
Param* effect_param(EffectBaseC* effect, std::int32_t gizmo, std::int32_t id) {
  GizmoBaseC* g = effect->get_gizmo(gizmo);
  return g != nullptr ? static_cast<Param*>(g->get_parameter(id)) : nullptr;
}

void set_int(EffectBaseC* effect, std::int32_t id, std::int32_t value) {
  effect_param<IntParamC>(effect, kAttributesGizmo, id)->set_val(0, &value);
}

// Active from 0 to length.
void cover(TimeSegmentC* segment, std::int32_t length) {
  segment->add_key(0);
  segment->add_key(length);
  segment->sort_keys();
}

// The scene's frames per second, as the importer interface tells it: the length of
// the frame range in frames and in ticks. A scene of one frame plays at the scene
// format's default, 30.
std::int32_t frame_speed(ImportableBaseC& importer, TimeBaseC& time) {
  const double frames = static_cast<double>(importer.get_end_label(&time)) -
                        static_cast<double>(importer.get_start_label(&time));
  const double ticks = importer.get_duration(&time);
  if (!(frames > 0.0) || !(ticks > 0.0)) {
    return 30;
  }
  const double speed = std::round(frames * time.ticks_per_second / ticks);
  return speed >= 1.0 && speed <= 1000.0 ? static_cast<std::int32_t>(speed) : 30;
}

struct ViewDocumentC {
  std::vector<std::uint8_t> bytes;
  std::string error;
  std::vector<std::string> warnings;
};

ViewDocumentC build_view_document(const std::string& path, std::int32_t mode, std::int32_t camera) {
  ViewDocumentC result;
  ToolboxC toolbox;
  result.warnings = toolbox.warnings();
  ClassRegistryC& registry = toolbox.registry();
  DocumentC document;
  auto* importer = dynamic_cast<ImportableBaseC*>(registry.create_instance(kWzrImporter));
  if (importer == nullptr) {
    result.error = "the WZR scene importer is not there (wzr.so beside korv)";
    return result;
  }
  FileListC* files = document.get_file_list();
  ViewImportC host(registry, *files, std::filesystem::path(path).parent_path());
  if (!importer->load_file(path.c_str(), &host)) {
    importer->release();
    result.error = "cannot read the scene file " + path;
    return result;
  }
  for (const std::string& missing : host.missing()) {
    result.warnings.push_back("texture " + missing);
  }
  FileHandleC* handle = files->add_file(importer, 0);
  // The importer's info line gives the scene's counts.
  const std::string info = importer->get_info();
  int nodes = 0, meshes = 0, cameras = 0;
  std::sscanf(info.c_str(), "%d nodes, %d meshes, %d cameras", &nodes, &meshes, &cameras);
  if (cameras == 0) {
    result.error = "the scene has no camera to look through";
    return result;
  }
  if (camera < 0 || camera >= cameras) {
    result.error = "--camera " + std::to_string(camera) + " is not one of the scene's " +
                   std::to_string(cameras) + " cameras (0 to " + std::to_string(cameras - 1) + ")";
    return result;
  }

  SceneC* scene = document.get_scene();
  TimeBaseC time(scene->get_beats_per_minute(), scene->get_beat_subdivision(),
                 scene->get_time_setting_b());
  const std::int32_t duration = importer->get_duration(&time);
  // A scene of one frame keeps the default length.
  if (duration > 0) {
    scene->set_length(duration);
  }

  auto* effect = dynamic_cast<EffectBaseC*>(registry.create_instance(kWzrPlayer));
  if (effect == nullptr) {
    result.error = "the WZR Player effect is not there (wzr.so beside korv)";
    return result;
  }
  LayerC* layer = LayerC::create_new(scene);
  layer->set_name("View");
  cover(layer->get_time_segment(), scene->get_length());
  cover(effect->get_time_segment(), scene->get_length());
  layer->add_effect(effect);
  scene->add_layer(layer);
  effect->set_name("View");

  const float width = static_cast<float>(scene->get_layout_width());
  const float height = static_cast<float>(scene->get_layout_height());
  effect->set_default_file(0, handle);
  effect_param<Vector2ParamC>(effect, kTransformGizmo, kPositionParam)
      ->set_val(0, Vector2C(width * 0.5f, height * 0.5f));
  effect_param<Vector2ParamC>(effect, kAttributesGizmo, kSizeParam)->set_val(0, Vector2C(width, height));
  set_int(effect, kFpsParam, frame_speed(*importer, time));
  set_int(effect, kCameraParam, camera);
  set_int(effect, kModeParam, mode);

  // The document names the device it is drawn with, as every stored document does.
  if (auto* device = dynamic_cast<DeviceObjectC*>(registry.create_instance(kOpenGLDevice))) {
    document.get_device_list()->add_device(device);
  }
  result.bytes = write_document_to_memory(document);
  if (result.bytes.empty()) {
    result.error = "the document could not be written";
  }
  return result;
}

}  // namespace

namespace {

// The options of korv view that korv render and korv play take as they are.
const char* const kRenderOptions[] = {"fps", "size", "from", "to", "frames"};
const char* const kPlayOptions[] = {"window", "from"};

int run_view(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("view", "expects one scene file");
  }
  std::int32_t mode = 3;
  if (const std::string* text = arguments.value("mode")) {
    if (!parse_int(*text, mode) || mode < 0 || mode > 8) {
      return korv_usage_error("view", "--mode takes a drawing mode from 0 to 8, not '" + *text + "'");
    }
  }
  std::int32_t camera = 0;
  if (const std::string* text = arguments.value("camera")) {
    if (!parse_int(*text, camera) || camera < 0) {
      return korv_usage_error("view", "--camera takes a camera number from 0, not '" + *text + "'");
    }
  }
  const std::string* render_folder = arguments.value("render");
  if (render_folder == nullptr) {
    for (const char* name : {"fps", "size", "to", "frames"}) {
      if (arguments.has(name)) {
        return korv_usage_error("view", std::string("--") + name + " goes with --render");
      }
    }
  } else if (arguments.has("window") || arguments.has("fullscreen")) {
    return korv_usage_error("view", "--window and --fullscreen do not go with --render");
  }

  const std::string& path = arguments.positional()[0];
  ViewDocumentC built = build_view_document(path, mode, camera);
  for (const std::string& warning : built.warnings) {
    std::fprintf(stderr, "korv view: %s\n", warning.c_str());
  }
  if (!built.error.empty()) {
    return korv_fail("view", built.error);
  }
  // korv render and korv play read documents from files: the built one goes into a
  // private temporary file for as long as they need it.
  std::random_device random;
  const std::filesystem::path document_path =
      std::filesystem::temp_directory_path() /
      ("korv_view_" + std::to_string(random()) + std::to_string(random()) + ".korv");
  {
    std::ofstream out(document_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(built.bytes.data()),
              static_cast<std::streamsize>(built.bytes.size()));
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(document_path, ignored);
      return korv_fail("view", "cannot write the temporary document " + document_path.string());
    }
  }
  std::vector<std::string> words{document_path.string()};
  const KorvCommandC* command = find_korv_command(render_folder != nullptr ? "render" : "play");
  if (render_folder != nullptr) {
    words.insert(words.end(), {"--out", *render_folder});
    for (const char* name : kRenderOptions) {
      if (const std::string* value = arguments.value(name)) {
        words.insert(words.end(), {std::string("--") + name, *value});
      }
    }
  } else {
    for (const char* name : kPlayOptions) {
      if (const std::string* value = arguments.value(name)) {
        words.insert(words.end(), {std::string("--") + name, *value});
      }
    }
    if (arguments.has("fullscreen")) {
      words.push_back("--fullscreen");
    }
  }
  int result = KORV_EXIT_FAILED;
  CommandArgumentsC delegated;
  std::string error;
  if (command == nullptr) {
    korv_fail("view", "this korv has no render or play command");
  } else if (!delegated.parse(words, command->options, error)) {
    korv_fail("view", error);
  } else {
    result = command->run(delegated);
  }
  std::error_code ignored;
  std::filesystem::remove(document_path, ignored);
  return result;
}

}  // namespace

extern const KorvCommandC korv_command_view = {
    "view",
    "show a WZR scene file at once: play it, or render its frames with --render DIR",
    "korv view FILE.wzr [--mode N] [--camera N] [--render DIR [--fps N] [--size WxH] "
    "[--from TICKS] [--to TICKS] [--frames K,K,...]] [--window WxH | --fullscreen]",
    "Builds a document around the scene file: one layer with one \"WZR Player\" effect\n"
    "filling the layout, looking through camera --camera (0) in drawing mode --mode (3),\n"
    "playing the scene at its own frame speed for its own length (a scene of one frame\n"
    "plays for the default length). Textures are read by the image modules beside korv,\n"
    "from the path the scene gives or beside the scene file. Without --render the\n"
    "document plays as korv play plays one; with --render DIR its frames are drawn as\n"
    "korv render draws them, on the offscreen device, into DIR/frame_NNNNNN.png.",
    kOptions,
    run_view,
};
