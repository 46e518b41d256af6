// korv view: shows a scene file at once, as a production of it shows it: the file goes
// through the scene converter as korv build sends it (a plain export brought into the
// WZR form with its fill-ins, a WZR file as it is). It builds a document in memory
// around the converted file (one layer holding one "WZR Player" effect that fills the
// layout, playing the scene at its own frame speed for its own length), loads it into a
// player, and adds to the loaded scene, in memory only, the viewer's own orbit camera
// and, when the scene has no light, a light at the eye (the scene module's SceneViewC,
// animation/plugin/scene_report.h). Then it plays the scene in a window that the mouse
// and keys steer, or renders its frames like korv render.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "animation/device/device_list.h"
#include "animation/device/device_object.h"
#include "animation/device/graphics_device.h"
#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/import_interface.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/time_segment.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "animation/plugin/scene_report.h"
#include "animation/time/time_base.h"
#include "engine/document/document.h"
#include "engine/document/document_writer.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "gldevice/opengl_device.h"
#include "gldevice/viewer_input.h"
#include "platform/printable_text.h"
#include "player/core/player.h"
#include "tools/korv/command.h"
#include "tools/korv/frame_render.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/scene_report_access.h"
#include "tools/korv/temporary_conversion.h"
#include "tools/korv/texture_lookup.h"
#include "wzr/effect/draw_mode.h"

namespace {

constexpr OptionSpecC kOptions[] = {
    {"mode", "N", "drawing mode 0-8 (default 3, \"VA Material\")"},
    {"camera", "N|auto", "the scene's camera to look through, or the viewer's own (default: "
                         "the scene's first, auto when it has none)"},
    {"orbit", "SECONDS", "seconds per turn of the viewer's camera around the scene (default "
                         "20, 0 stands still)"},
    {"render", "DIR", "render the frames into DIR as korv render does, instead of playing"},
    {"fps", "N", "with --render: frames per second of scene time (default 60)"},
    {"size", "WxH", "with --render: frame size in pixels (default: the layout size)"},
    {"from", "TIME", "scene time to start at: ticks, \"12.5s\" or \"32b\" (default 0)"},
    {"to", "TIME", "with --render: draw frames before this scene time (default: the end)"},
    {"frames", "K,K,...", "with --render: draw only these frame numbers"},
    {"window", "WxH", "window size in pixels when playing (default: the layout size)"},
    {"fullscreen", nullptr, "play full screen"},
    {"msaa", "N", "samples per pixel for smooth edges: 2, 4, 8 or 16 (default: none)"},
    {"attributes", "ask|replace|keep",
     "when the scene is read again: take the file's custom attributes (replace, the "
     "default), keep those of the document, or ask on the terminal"},
};

// The super class a registered class must report before ViewImportC compares its file extensions.
constexpr std::uint32_t kImageImporters = 0x2000001;
constexpr double kDefaultOrbitSeconds = 20.0;
// The largest --orbit value parse_seconds accepts.
constexpr double kLongestOrbit = 1.0e6;
// Radians the orbit turns per pixel dragged, and the zoom per wheel notch.
constexpr float kDragRadians = 0.01f;
// Applied as a power of the notches: two notches multiply the zoom by 0.81, one notch back by
// about 1.11.
constexpr float kWheelZoom = 0.9f;

// The effect's gizmos and parameters, by position.
constexpr std::int32_t kTransformGizmo = 0;
constexpr std::int32_t kAttributesGizmo = 1;
// Position and size are both parameter 0, but of different gizmos: position belongs to the
// transform gizmo, size to the attributes gizmo.
constexpr std::int32_t kPositionParam = 0;
constexpr std::int32_t kSizeParam = 0;
constexpr std::int32_t kFpsParam = 1;
constexpr std::int32_t kCameraParam = 2;
constexpr std::int32_t kModeParam = 3;


// The whole text must be a number: "12x" and "+5" are refused, "-3" is accepted and left to the
// caller's range check. On false, value may hold a parsed prefix, 12 for "12x", so callers give up
// instead of using it.
bool parse_int(const std::string& text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// from_chars also reads "inf" and "nan". The upper limit turns the first away, and the second
// fails both comparisons.
bool parse_seconds(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && !text.empty() && value >= 0.0 &&
         value <= kLongestOrbit;
}

// The cast through unsigned char is required: tolower is undefined for negative values, which
// bytes above 127 can be as plain char.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Names that find the same texture give one key: any case, either separator, with or
// without a drive letter and a leading separator.
std::string texture_key(const std::string& written) {
  // For example C:\Maps\Wood.TGA becomes c:/maps/wood.tga, then loses the drive and the leading
  // separator to give maps/wood.tga.
  std::string key = lower(written);
  std::replace(key.begin(), key.end(), '\\', '/');
  if (key.size() >= 2 && key[1] == ':' && std::isalpha(static_cast<unsigned char>(key[0]))) {
    key.erase(0, 2);
  }
  // A name of separators alone finds no other character, and the limit to the key's size then
  // erases it whole.
  key.erase(0, std::min(key.find_first_not_of('/'), key.size()));
  return key;
}

// Hands the scene's textures to the image importers of the loaded modules, found as
// find_texture finds them. Each texture is imported, or said to be missing, once.
class ViewImportC : public ImportInterfaceC {
 public:
  ViewImportC(ClassRegistryC& registry, FileListC& files, std::vector<std::filesystem::path> folders)
      : registry_(registry), files_(files), folders_(std::move(folders)) {}

  FileHandleC* request_file(const char* path, const SuperClassIdC& super_filter,
                            const ClassIdentifierC& class_filter) override {
    if (path == nullptr || *path == '\0') {
      return nullptr;
    }
    const std::string key = texture_key(path);
    const auto known = handles_.find(key);
    // A null handle is remembered like a good one, so a missing texture is neither searched for
    // again nor listed twice in missing().
    if (known != handles_.end()) {
      return known->second;
    }
    FileHandleC* handle = import(path, super_filter, class_filter);
    handles_[key] = handle;
    return handle;
  }
  void importer_created(ImportableBaseC*, std::int32_t) override {}

  const std::vector<std::string>& missing() const { return missing_; }

 private:
  FileHandleC* import(const std::string& path, const SuperClassIdC& super_filter,
                      const ClassIdentifierC& class_filter) {
    const std::optional<std::filesystem::path> file = find_texture(path, folders_);
    if (!file) {
      missing_.push_back(korv::printable_text(path) + " is not found: drawn untextured");
      return nullptr;
    }
    const std::string extension =
        lower(file->extension().string().substr(file->has_extension() ? 1 : 0));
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
      if (importer->load_file(file->string().c_str(), this)) {
        return files_.add_file(importer, 0);
      }
      importer->release();
    }
    missing_.push_back(korv::printable_text(path) + " (" + korv::printable_text(file->string()) +
                       ") is read by no image module: drawn untextured");
    return nullptr;
  }

  ClassRegistryC& registry_;
  FileListC& files_;
  std::vector<std::filesystem::path> folders_;  // where texture names are looked up, in order
  std::map<std::string, FileHandleC*> handles_;
  std::vector<std::string> missing_;
};

// The cast is not checked at run time, so Param must be the real class of that parameter. The
// constants for gizmos and parameters above have to match the WZR Player effect's layout.
template <typename Param>
Param* effect_param(EffectBaseC* effect, std::int32_t gizmo, std::int32_t id) {
  GizmoBaseC* g = effect->get_gizmo(gizmo);
  return g != nullptr ? static_cast<Param*>(g->get_parameter(id)) : nullptr;
}

void set_int(EffectBaseC* effect, std::int32_t id, std::int32_t value) {
  // Meant for the player effect's own integer parameters: the result of effect_param is used
  // without a null test.
  effect_param<IntParamC>(effect, kAttributesGizmo, id)->set_val(0, &value);
}

// Active from 0 to length.
void cover(TimeSegmentC* segment, std::int32_t length) {
  // Two keys bound the active range.
  segment->add_key(0);
  segment->add_key(length);
  segment->sort_keys();
}

// The scene's frames per second, as the importer interface tells it: the length of
// the frame range in frames and in ticks. A scene of one frame plays at the scene
// format's default, 30.
std::int32_t frame_speed(ImportableBaseC& importer, TimeBaseC& time) {
  // Converted before subtracting, so labels far apart cannot overflow an integer. With 100 frames
  // lasting 2560 ticks at 768 ticks per second the result is 100 x 768 / 2560 = 30.
  const double frames = static_cast<double>(importer.get_end_label(&time)) -
                        static_cast<double>(importer.get_start_label(&time));
  const double ticks = importer.get_duration(&time);
  // Written as negated comparisons so that a NaN also takes the default.
  if (!(frames > 0.0) || !(ticks > 0.0)) {
    return 30;
  }
  // Rounding removes the small error left by a duration in whole ticks. A speed outside 1 to 1000
  // falls back to 30 as well.
  const double speed = std::round(frames * time.ticks_per_second / ticks);
  return speed >= 1.0 && speed <= 1000.0 ? static_cast<std::int32_t>(speed) : 30;
}

// The document around the scene file, as bytes: the scene without its textures (the
// viewer reads them into the loaded document).
std::string build_view_document(ClassRegistryC& registry, SceneReportC& report,
                                const std::string& path, std::int32_t mode,
                                std::vector<std::uint8_t>& bytes) {
  DocumentC document;
  auto* importer = dynamic_cast<ImportableBaseC*>(registry.create_instance(kWzrImporterClassId));
  if (importer == nullptr) {
    return "the WZR scene importer is not there";
  }
  if (!importer->load_file(path.c_str(), nullptr)) {
    std::vector<std::string> messages;
    report.get_load_messages(importer, messages);
    importer->release();
    return "cannot read the scene file " + path + (messages.empty() ? "" : ": " + messages.front());
  }
  FileListC* files = document.get_file_list();
  FileHandleC* handle = files->add_file(importer, 0);

  SceneC* scene = document.get_scene();
  TimeBaseC time(scene->get_beats_per_minute(), scene->get_beat_subdivision(),
                 scene->get_time_setting_b());
  const std::int32_t duration = importer->get_duration(&time);
  // A scene of one frame keeps the default length.
  if (duration > 0) {
    scene->set_length(duration);
  }
  auto* effect = dynamic_cast<EffectBaseC*>(registry.create_instance(kWzrPlayerClassId));
  if (effect == nullptr) {
    return "the WZR Player effect is not there";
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
  set_int(effect, kModeParam, mode);

  // The document names the device it is drawn with, as every stored document does.
  if (auto* device = dynamic_cast<DeviceObjectC*>(registry.create_instance(kOpenGLDeviceClassId))) {
    document.get_device_list()->add_device(device);
  }
  bytes = write_document_to_memory(document);
  return bytes.empty() ? "the document could not be written" : std::string();
}

// The loaded scene as the viewer steers it: the effect's mode and camera, the
// viewer's camera on its orbit and its light at the eye.
class ViewerC {
 public:
  ViewerC(EffectBaseC* effect, SceneViewC& view, double orbit_seconds)
      : effect_(effect), view_(view), orbit_seconds_(orbit_seconds) {}

  void set_mode(std::int32_t mode) {
    mode_ = mode;
    set_int(effect_, kModeParam, mode);
  }
  void set_camera(std::int32_t camera) {
    camera_ = camera;
    set_int(effect_, kCameraParam, camera);
  }
  // Scene cameras in order, then the viewer's.
  void next_camera() { set_camera((camera_ + 1) % view_.get_camera_count()); }
  void drag(float dx, float dy) {
    yaw_offset_ -= dx * kDragRadians;
    orbit_.pitch = std::clamp(orbit_.pitch + dy * kDragRadians, -1.5f, 1.5f);
  }
  void zoom(float notches) {
    orbit_.zoom = std::clamp(orbit_.zoom * std::pow(kWheelZoom, notches), 0.05f, 20.0f);
  }

  // Places the viewer's camera for seconds of viewing and its light at the eye of the
  // camera in use (for a scene camera, the eye of the frame before).
  void prepare_frame(double seconds) {
    const double turns = orbit_seconds_ > 0.0 ? seconds / orbit_seconds_ : 0.0;
    orbit_.yaw = static_cast<float>(OrbitC().yaw + yaw_offset_ +
                                    2.0 * std::numbers::pi * (turns - std::floor(turns)));
    view_.place(orbit_, camera_);
  }

  std::string describe() const {
    const std::string name = view_.get_camera_name(camera_);
    return "mode " + std::to_string(mode_) + " " + kWzrDrawModeNames[mode_] + " | camera " + name +
           (camera_ == view_.get_viewer_camera() ? " (auto)" : "");
  }

 private:
  EffectBaseC* effect_;
  SceneViewC& view_;
  double orbit_seconds_;
  OrbitC orbit_;
  // The turn made by dragging, in radians, added to the starting yaw and the turn made by time.
  float yaw_offset_ = 0.0f;
  std::int32_t mode_ = 3;
  std::int32_t camera_ = 0;
};

// Plays until the window is closed: the scene's time loops over its length.
int play_view(PlayerC& player, ViewerC& viewer, const std::string& file_name, std::int32_t from) {
  std::vector<std::string> messages;
  player.set_message_callback([&messages](const char* text, const char* caption) {
    messages.push_back(std::string(caption) + ": " + text);
  });
  if (player.start_playback(false) != 0) {
    return korv_fail("view", messages.empty() ? std::string("playback could not start")
                                              : messages.back());
  }
  auto* device = dynamic_cast<OpenGLDeviceC*>(player.get_graphics_device());
  void* window = device != nullptr ? device->get_hwnd() : nullptr;
  SceneC* scene = player.get_document()->get_scene();
  const double ticks_per_second =
      clock_ticks_per_second(scene->get_beats_per_minute(), scene->get_beat_subdivision());
  const double length = std::max(1, scene->get_length());
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  const auto started = last;
  auto title_shown = last - std::chrono::seconds(1);
  double scene_time = std::clamp(static_cast<double>(from), 0.0, length - 1.0);
  double seconds = 0.0;
  bool paused = false;
  std::uint64_t frames = 0;
  std::uint64_t frames_at_title = 0;
  // Automation: KORV_VIEW_FRAMES=N ends the run after N frames.
  std::uint64_t frame_limit = 0;
  if (const char* text = std::getenv("KORV_VIEW_FRAMES")) {
    const char* end = text + std::strlen(text);
    if (std::from_chars(text, end, frame_limit).ptr != end) {
      frame_limit = 0;
    }
  }
  for (;;) {
    ViewerInputC input;
    poll_viewer_window(window, input);
    if (input.quit || (frame_limit > 0 && frames >= frame_limit)) {
      break;
    }
    viewer.drag(input.drag_x, input.drag_y);
    viewer.zoom(input.wheel);
    for (const char key : input.keys) {
      if (key >= '0' && key < '0' + WZR_MODE_COUNT) {
        viewer.set_mode(key - '0');
      } else if (key == 'c') {
        viewer.next_camera();
      } else if (key == ' ') {
        paused = !paused;
      }
    }
    const auto now = Clock::now();
    const double step = std::chrono::duration<double>(now - last).count();
    last = now;
    if (!paused) {
      seconds += step;
      scene_time = std::fmod(scene_time + step * ticks_per_second, length);
    }
    viewer.prepare_frame(seconds);
    player.draw_frame(static_cast<std::int32_t>(scene_time));
    ++frames;
    const double since_title = std::chrono::duration<double>(now - title_shown).count();
    if (since_title >= 0.5) {
      const double rate = static_cast<double>(frames - frames_at_title) / since_title;
      char fps[32];
      std::snprintf(fps, sizeof fps, "%.1f fps", rate);
      set_viewer_window_title(window, "korv view: " + file_name + " | " + viewer.describe() +
                                          (paused ? " | paused" : "") + " | " + fps);
      title_shown = now;
      frames_at_title = frames;
    }
  }
  player.finish_playback();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("played %llu frames in %.3f s (%.1f frames per second)\n",
              static_cast<unsigned long long>(frames), elapsed,
              elapsed > 0.0 ? static_cast<double>(frames) / elapsed : 0.0);
  return KORV_EXIT_OK;
}

// What korv view's options ask for.
struct ViewOptionsC {
  std::string attribute_choice;
  std::int32_t mode = WZR_MODE_MATERIAL;
  std::int32_t camera = -1;  // the scene's first, or auto
  bool auto_camera = false;
  double orbit_seconds = kDefaultOrbitSeconds;
  const std::string* render_folder = nullptr;  // null: play in a window
  FrameStepsC steps;
  std::int32_t window_width = 0;
  std::int32_t window_height = 0;
  std::int32_t samples = 0;
};

// Reads every option but the scene file; the usage error, or empty.
std::string parse_view_options(const CommandArgumentsC& arguments, ViewOptionsC& options) {
  const std::string* attributes = arguments.value("attributes");
  options.attribute_choice = attributes != nullptr ? *attributes : "replace";
  const std::string& choice = options.attribute_choice;
  if (choice != "ask" && choice != "replace" && choice != "keep") {
    return "--attributes takes ask, replace or keep, not '" + choice + "'";
  }
  if (const std::string* text = arguments.value("mode")) {
    if (!parse_int(*text, options.mode) || !is_wzr_draw_mode(options.mode)) {
      return "--mode takes a drawing mode from 0 to 8, not '" + *text + "'";
    }
  }
  if (const std::string* text = arguments.value("camera")) {
    options.auto_camera = *text == "auto";
    if (!options.auto_camera && (!parse_int(*text, options.camera) || options.camera < 0)) {
      return "--camera takes a camera number from 0 or auto, not '" + *text + "'";
    }
  }
  if (const std::string* text = arguments.value("orbit")) {
    if (!parse_seconds(*text, options.orbit_seconds)) {
      return "--orbit takes seconds per turn from 0, not '" + *text + "'";
    }
  }
  options.render_folder = arguments.value("render");
  if (options.render_folder == nullptr) {
    for (const char* name : {"fps", "size", "to", "frames"}) {
      if (arguments.has(name)) {
        return std::string("--") + name + " goes with --render";
      }
    }
  } else if (arguments.has("window") || arguments.has("fullscreen")) {
    return "--window and --fullscreen do not go with --render";
  }
  if (std::string usage = parse_frame_steps(arguments, options.steps); !usage.empty()) {
    return usage;
  }
  if (const std::string* text = arguments.value("msaa")) {
    if (!parse_samples(*text, options.samples)) {
      return std::string(kSamplesUsage) + ", not '" + *text + "'";
    }
  }
  if (const std::string* text = arguments.value("window")) {
    if (arguments.has("fullscreen")) {
      return "--window and --fullscreen exclude each other";
    }
    if (!parse_size(*text, options.window_width, options.window_height)) {
      return "--window takes a size like 800x600, not '" + *text + "'";
    }
  }
  return {};
}

// Readies the player with the modules, offscreen for --render;
// the player's messages go to messages.
void start_view_player(PlayerC& player, const ViewOptionsC& options, bool fullscreen,
                       std::vector<std::string>& messages) {
  player.set_message_callback([&messages](const char* text, const char* caption) {
    messages.push_back(std::string(caption) + ": " + text);
  });
  const PlaybackSetupC setup = set_up_player(player, false);
  if (options.render_folder != nullptr) {
    use_offscreen_device(player);
  }
  for (const std::string& warning : setup.warnings) {
    std::fprintf(stderr, "korv view: %s\n", warning.c_str());
  }
  player.initialise(nullptr, fullscreen);
  player.set_samples(options.samples);
  player.set_screen_size(0, 0);
  if (options.render_folder != nullptr) {
    player.set_window_size(options.steps.width, options.steps.height);
  } else {
    player.set_window_size(options.window_width, options.window_height);
  }
}

// The loaded document's one effect and its scene.
struct ViewSceneC {
  EffectBaseC* effect = nullptr;
  ImportableBaseC* importer = nullptr;
};

// Builds the document around the scene file, loads it and resolves --from and --to in
// it; the exit code of a failure, or KORV_EXIT_OK with scene set.
int load_view_document(PlayerC& player, SceneReportC& report, const std::string& path,
                       ViewOptionsC& options, const std::vector<std::string>& messages,
                       ViewSceneC& scene) {
  std::vector<std::uint8_t> bytes;
  const std::string error =
      build_view_document(player.get_class_registry(), report, path, options.mode, bytes);
  if (!error.empty()) {
    return korv_fail("view", error);
  }
  if (player.load_document_memory(bytes.data(), static_cast<std::int32_t>(bytes.size())) != 0) {
    return korv_fail("view", "the built document does not load: " +
                                 (messages.empty() ? std::string("no document") : messages.back()));
  }
  if (const std::string wrong =
          resolve_frame_times(options.steps, *player.get_document()->get_scene());
      !wrong.empty()) {
    return korv_usage_error("view", wrong);
  }
  DocumentC* document = player.get_document();
  LayerC* layer = document->get_scene()->get_layer(0);
  scene.effect = layer != nullptr ? layer->get_effect(0) : nullptr;
  FileHandleC* handle = document->get_file_list()->get_file(0);
  ImportableBaseC* importable = handle != nullptr ? handle->get_importable() : nullptr;
  if (scene.effect == nullptr || importable == nullptr ||
      importable->get_class_id() != kWzrImporterClassId) {
    return korv_fail("view", "the built document lost its scene");
  }
  scene.importer = importable;
  return KORV_EXIT_OK;
}

// Reads the converted scene file again with the textures: those stored in the scene file,
// written beside the converted one, then those beside the scene file itself; the exit
// code of a failure, or KORV_EXIT_OK.
int read_view_scene_again(PlayerC& player, const std::string& path, const std::string& scene_file,
                          ImportableBaseC& importer) {
  DocumentC* document = player.get_document();
  ViewImportC host(player.get_class_registry(), *document->get_file_list(),
                   {std::filesystem::path(path).parent_path(), std::filesystem::path(scene_file).parent_path()});
  if (!importer.load_file(path.c_str(), &host)) {
    return korv_fail("view", "cannot read the scene file " + path + " again");
  }
  for (const std::string& missing : host.missing()) {
    std::fprintf(stderr, "korv view: texture %s\n", missing.c_str());
  }
  return KORV_EXIT_OK;
}

int run_view(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("view", "expects one scene file");
  }
  ViewOptionsC options;
  if (const std::string usage = parse_view_options(arguments, options); !usage.empty()) {
    return korv_usage_error("view", usage);
  }
  const std::string& scene_file = arguments.positional()[0];
  TemporaryConversionC conversion;
  if (std::string error; !convert_to_temporary(scene_file, production_options(scene_file), conversion, error)) {
    return korv_fail("view", "cannot read the scene file " + error);
  }
  for (const std::string& line : conversion.converted.messages) {
    std::fprintf(stderr, "korv view: %s\n", korv::printable_text(line).c_str());
  }
  for (const std::string& line : conversion.converted.fill_ins) {
    std::fprintf(stderr, "korv view: filled in: %s\n", korv::printable_text(line).c_str());
  }
  for (const std::string& line : conversion.converted.warnings) {
    std::fprintf(stderr, "korv view: warning: %s\n", korv::printable_text(line).c_str());
  }
  const std::string& path = conversion.path;
  PlayerC player;
  std::vector<std::string> messages;
  start_view_player(player, options, arguments.has("fullscreen"), messages);
  // The viewer adds to the scene through the scene module's own report.
  SceneReportC* report = find_scene_report(player.get_class_registry());
  if (report == nullptr) {
    return korv_fail("view", "the WZR scene module (wzr.so beside korv) is not there");
  }
  ViewSceneC loaded;
  if (const int code = load_view_document(player, *report, path, options, messages, loaded);
      code != KORV_EXIT_OK) {
    return code;
  }
  // The scene module answers the reload question as --attributes says when the scene is
  // read into the loaded document again.
  if (!report->set_attribute_reload(loaded.importer, options.attribute_choice.c_str())) {
    return korv_fail("view", "the WZR scene module does not take --attributes " +
                                 options.attribute_choice);
  }
  if (const int code = read_view_scene_again(player, path, scene_file, *loaded.importer);
      code != KORV_EXIT_OK) {
    return code;
  }

  SceneC* scene = player.get_document()->get_scene();
  const float height_over_width = static_cast<float>(scene->get_layout_height()) /
                                  static_cast<float>(std::max<std::int32_t>(scene->get_layout_width(), 1));
  const std::unique_ptr<SceneViewC, SceneViewReleaseC> view(
      report->open_view(loaded.importer, loaded.effect, height_over_width));
  if (view == nullptr) {
    return korv_fail("view", "the built document lost its scene");
  }
  const std::int32_t scene_cameras = view->get_scene_camera_count();
  if (options.camera >= scene_cameras) {
    return korv_fail("view", "--camera " + std::to_string(options.camera) +
                                 " is not one of the scene's " + std::to_string(scene_cameras) +
                                 " cameras" +
                                 (scene_cameras > 0 ? " (0 to " + std::to_string(scene_cameras - 1) + ")"
                                                    : "") +
                                 "; --camera auto frames the scene");
  }
  ViewerC viewer(loaded.effect, *view, options.orbit_seconds);
  viewer.set_mode(options.mode);
  // A scene whose only camera is the framing one the converter added starts from the
  // viewer's own, which starts where the framing camera stands and then turns.
  const bool framed = std::any_of(conversion.converted.fill_ins.begin(), conversion.converted.fill_ins.end(),
                                  [](const std::string& line) { return line.rfind("camera:", 0) == 0; });
  viewer.set_camera(options.auto_camera || scene_cameras == 0 || (framed && !arguments.has("camera"))
                        ? view->get_viewer_camera()
                        : std::max(options.camera, 0));

  const FrameStepsC& steps = options.steps;
  if (options.render_folder != nullptr) {
    return render_frames(player, *options.render_folder, steps, "view",
                         [&](std::int64_t k, std::int32_t) {
                           viewer.prepare_frame(static_cast<double>(k) / steps.fps);
                         });
  }
  return play_view(player, viewer, std::filesystem::path(scene_file).filename().string(), steps.from);
}

}  // namespace

extern const KorvCommandC korv_command_view = {
    "view",
    "show a scene file at once as a production shows it: play it, or render its frames with --render DIR",
    "korv view FILE [--mode N] [--camera N|auto] [--orbit SECONDS] [--render DIR [--fps N] "
    "[--size WxH] [--from TIME] [--to TIME] [--frames K,K,...]] [--window WxH | --fullscreen] "
    "[--msaa N]",
    "Builds a document around the scene file: one layer with one \"WZR Player\" effect\n"
    "filling the layout, in drawing mode --mode (3), playing the scene at its own frame\n"
    "speed for its own length (a scene of one frame plays for the default length). A file\n"
    "that is not a .wzr file is first converted as korv build converts it, with every\n"
    "fill-in (the export's fixed colours, wire-colour materials, a framing camera and a\n"
    "light; listed on standard error), so the view is what a production shows. In memory\n"
    "only, the viewer adds a light at the eye when the scene has none, and a camera of its\n"
    "own that frames the scene from a three-quarter view above\n"
    "and turns around it once every --orbit seconds. It looks through the scene's first\n"
    "camera, or its own when the scene has none or with --camera auto. Textures are found\n"
    "beside the scene file and in its parent folders, ignoring case and Windows drive\n"
    "letters, and read by the image modules beside korv.\n"
    "In the window: drag to turn the view, the wheel zooms, keys 0-8 pick the drawing\n"
    "mode, C the next camera, Space pauses; the scene loops until Escape or closing.\n"
    "With --render DIR the frames are drawn as korv render draws them, on the offscreen\n"
    "device, into DIR/frame_NNNNNN.png.",
    kOptions,
    run_view,
};
