// PlayerC on the offscreen OpenGL device: loading documents and what it says when that
// fails, the initialize pass, the frame loop on the counter clock from start to the
// scene's length, the device window's size, the ways playback ends and the release of
// the document afterwards.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gldevice/frame_image.h"
#include "gldevice/opengl_device.h"
#include "gldevice/opengl_device_desc.h"
#include "platform/debug_log.h"
#include "player/core/player.h"
#include "player/sound/sound_binding.h"
#include "player/window/device_window.h"
#include "tests/support/document_test_classes.h"
#include "tests/support/player_document.h"

namespace {

namespace fs = std::filesystem;
using document_test::DocTestDescC;
using document_test::DocTestEffectC;
using document_test::EffectJournal;
using player_test::DocumentPlanC;
using player_test::write_player_document;

// Drives a real PlayerC with small documents built in memory and judges playback by what the test
// effects wrote down. The fixture registers the device and effect classes, load() turns a
// DocumentPlanC into bytes for the player, and either run() or the sequence start_playback,
// draw_frame, finish_playback shows the scene. The effects are created by the player, so they
// reach the test through shared state: a global journal pointer and the kind of quit to send. Each
// test calls initialise before it loads, and a second run needs a second load because run releases
// the document.
const ClassIdentifierC kEffectId = document_test::kEffectId;
const ClassIdentifierC kQuitEffectId{0x7E570004, 1};
const ClassIdentifierC kFailingDeviceId{0x7E570004, 2};

// What the quit effect sends to the device window at its first frame.
enum class QuitKind { escape_key, window_close, process_quit };
// The player creates the effect from its class id, so the test has no instance to configure; it
// sets this global before run() and the effect reads it while being evaluated.
QuitKind quit_kind = QuitKind::escape_key;

// Ends playback from inside a frame: it journals the evaluation as its base does, then queues one
// quit event of the chosen kind.
class QuitEffectC : public DocTestEffectC {
 public:
  using DocTestEffectC::DocTestEffectC;

  void eval_state(i32 time, DeviceListC* devices, TimeBaseC* time_base) override {
    DocTestEffectC::eval_state(time, devices, time_base);
    auto* device = static_cast<GraphicsDeviceC*>(
        devices->find_device_by_super_class(SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE)));
    // Without a device there is no window to address, so nothing is marked as sent and the next
    // evaluation tries again.
    if (sent_ || device == nullptr) {
      return;
    }
    // The key and close events must carry the id of the device's own window; SDL_QUIT concerns the
    // whole process and has no window id.
    const Uint32 window = SDL_GetWindowID(static_cast<SDL_Window*>(device->get_hwnd()));
    SDL_Event event{};
    switch (quit_kind) {
      case QuitKind::escape_key:
        event.type = SDL_KEYDOWN;
        event.key.windowID = window;
        event.key.keysym.sym = SDLK_ESCAPE;
        break;
      case QuitKind::window_close:
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
      case QuitKind::process_quit:
        event.type = SDL_QUIT;
        break;
    }
    // SDL copies the event into its queue, so the local may go out of scope. The player can react
    // only when it next reads the queue, which is why the test allows a few frames.
    SDL_PushEvent(&event);
    sent_ = true;
  }

 private:
  bool sent_ = false;
};

// A graphics device that refuses to start, but first records the window type it was asked for.
class FailingDeviceC : public document_test::DocTestDeviceC {
 public:
  using DocTestDeviceC::DocTestDeviceC;
  // Has to be overridden here: a create() inherited from the base would not build this class, and
  // the failing init_device would not be reached.
  ModuleObjectC* create() override { return new FailingDeviceC(get_class_id(), get_class_name()); }
  bool init_device(void*, void*, u32, u32 window_type, std::int32_t, std::int32_t, std::int32_t,
                   DocumentAccessC*) override {
    asked_window_type = window_type;
    return false;
  }
  // Static because the player owns the instance and drops it after the failure; the value of the
  // latest attempt stays readable.
  static inline u32 asked_window_type = 0;
};

struct Message {
  std::string text;
  std::string caption;
};

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    bound_sound_table() = SoundTableC{};  // no music: the counter clock
    // The journal is a member of the fixture, so TearDown clears this pointer before the journal
    // is destroyed.
    document_test::effect_journal = &journal;
    // Takes the place of a message box. Both texts are copied into strings, so the pointers need
    // to be valid only during the call.
    player.set_message_callback([this](const char* text, const char* caption) {
      messages.push_back({text, caption});
    });
    ClassRegistryC& registry = player.get_class_registry();
    registry.register_classdesc(opengl_device_class_desc());
    registry.register_classdesc(&effect_desc);
    registry.register_classdesc(&quit_desc);
    registry.register_classdesc(&failing_device_desc);
  }
  void TearDown() override { document_test::effect_journal = nullptr; }

  // Returns the player's own code, where 0 means loaded. The bytes are kept in a member so that
  // they outlive the call and a test can give the same document to a second player.
  i32 load(const DocumentPlanC& plan) {
    bytes = write_player_document(plan);
    EXPECT_FALSE(bytes.empty());
    return player.load_document_memory(bytes.data(), static_cast<i32>(bytes.size()));
  }

  // Evaluation times of one effect, in order.
  std::vector<i32> times_of(const std::string& name) const {
    std::vector<i32> times;
    for (const EffectJournal::Call& call : journal.evaluated) {
      if (call.effect == name) {
        times.push_back(call.time);
      }
    }
    return times;
  }

  // The journal and the descriptors stand before the player because members are destroyed in
  // reverse order: the registry was given the descriptors' addresses, so they have to outlive it.
  EffectJournal journal;
  DocTestDescC<DocTestEffectC> effect_desc{kEffectId, "Test Effect", SUPERCLASS_EFFECT,
                                           CLASS_TYPE_EFFECT};
  DocTestDescC<QuitEffectC> quit_desc{kQuitEffectId, "Quit Effect", SUPERCLASS_EFFECT,
                                      CLASS_TYPE_EFFECT};
  DocTestDescC<FailingDeviceC> failing_device_desc{kFailingDeviceId, "Failing Device",
                                                   SUPERCLASS_GRAPHICS_DEVICE, CLASS_TYPE_DEVICE};
  PlayerC player;
  std::vector<Message> messages;
  std::vector<std::uint8_t> bytes;
};

TEST_F(Player, WithoutADocumentRunDoesNotStart) {
  player.initialise(nullptr, false);
  EXPECT_EQ(player.run(), -1);
  // A null pointer and a zero length each give 3, the code the next test expects for a file that
  // cannot be opened, but here without a message.
  EXPECT_EQ(player.load_document_memory(nullptr, 0), 3);
  EXPECT_EQ(player.load_document_memory("VARNO", 0), 3);
  EXPECT_TRUE(messages.empty()) << "no box for missing bytes";
  EXPECT_EQ(player.run(), -1);
}

TEST_F(Player, LoadFailuresSayWhyUnderLoadError) {
  player.initialise(nullptr, false);
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("korv_player_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path wrong = folder / "wrong.dmo";
  std::ofstream(wrong, std::ios::binary) << "NOT A KORVALIN DOCUMENT AT ALL";

  EXPECT_EQ(player.load_document_file((folder / "missing.dmo").c_str()), 3);
  EXPECT_EQ(player.load_document_file(wrong.c_str()), 6);
  // A document whose importer class no module provides.
  DocumentPlanC plan;
  plan.importer_id = ClassIdentifierC(0x7E57FFFF, 9);
  EXPECT_NE(load(plan), 0);
  fs::remove_all(folder);

  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].caption, "Load Error");
  EXPECT_EQ(messages[0].text, "Cannot open file for input.");
  EXPECT_EQ(messages[1].text, "File is in wrong format.");
  EXPECT_EQ(messages[2].caption, "Load Error");
  // rfind with position 0 matches only at the start, so this fixes the opening of the text and
  // leaves the detail after it free.
  EXPECT_EQ(messages[2].text.rfind("Loading file failed.\n\nFollowing error occured:\n", 0), 0u)
      << messages[2].text;
}

// A load that succeeds shows no box; the texts of what it skipped go to the debug log.
TEST_F(Player, TextsOfALoadThatSucceededGoToTheDebugLog) {
  ::setenv("KORV_DEBUG", "1", 1);
  ASSERT_TRUE(korv::debug_log_enabled()) << "each test runs in a process of its own";
  player.initialise(nullptr, false);
  DocumentPlanC plan;
  // An unknown effect class is skipped and the load still returns 0, whereas the unknown importer
  // class in the test above makes the load fail.
  plan.effects = {{ClassIdentifierC(0x7E57FFFF, 7), "unknown", 0, 100}};
  testing::internal::CaptureStderr();
  EXPECT_EQ(load(plan), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(messages.empty());
  EXPECT_NE(log.find("Load: Load Layer: Effect "), std::string::npos) << log;
  // The id is printed as two eight-digit hex numbers, so 7 becomes 0x00000007. The text has no
  // space before "cannot", and the search must match that exactly.
  EXPECT_NE(log.find("(0x7e57ffff, 0x00000007)cannot be created."), std::string::npos) << log;
}

TEST_F(Player, ReportsProgressWhileReading) {
  player.initialise(nullptr, false);
  std::vector<float> progress_seen;
  player.set_progress_callback([&progress_seen](float fraction) { progress_seen.push_back(fraction); });
  DocumentPlanC plan;
  plan.effects = {{kEffectId, "a", 0, 100}};
  ASSERT_EQ(load(plan), 0);
  ASSERT_GE(progress_seen.size(), 2u);
  EXPECT_EQ(progress_seen.front(), 0.0f);
  EXPECT_GT(progress_seen.back(), 0.99f);
  EXPECT_TRUE(std::is_sorted(progress_seen.begin(), progress_seen.end()));
}

TEST_F(Player, PlaysFromZeroToTheLengthOnTheCounterClock) {
  player.initialise(nullptr, false);
  DocumentPlanC plan;
  plan.length = 205;  // 100 ms at 2048 ticks per second
  // "front" ends far beyond the scene, so it is live in every frame and its calls can stand for
  // the frame count. "middle" covers the half-open range from 50 up to, but not including, 100.
  plan.effects = {{kEffectId, "front", 0, 100000}, {kEffectId, "middle", 50, 100}};
  ASSERT_EQ(load(plan), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(player.run(), 0);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);

  // Every effect prepared once with reason 1, in index order.
  EXPECT_EQ(journal.initialized, (std::vector<std::string>{"front 1", "middle 1"}));
  const std::vector<i32> front = times_of("front");
  ASSERT_FALSE(front.empty());
  EXPECT_EQ(player.get_frame_count(), front.size());
  EXPECT_TRUE(std::is_sorted(front.begin(), front.end()));
  EXPECT_LT(front.back(), 205);
  for (i32 time : times_of("middle")) {
    EXPECT_GE(time, 50);
    EXPECT_LT(time, 100);
  }
  // Within a frame effect 0 comes last.
  for (std::size_t i = 0; i < journal.evaluated.size(); ++i) {
    if (journal.evaluated[i].effect == "middle") {
      // Guards the access to i + 1: "middle" must be followed by another call, which the next line
      // expects to be "front" at the same time.
      ASSERT_LT(i + 1, journal.evaluated.size());
      EXPECT_EQ(journal.evaluated[i + 1], (EffectJournal::Call{"front", journal.evaluated[i].time}));
    }
  }
  // The clock keeps real time: playback cannot end before the length has passed.
  EXPECT_GE(elapsed.count(), 100);

  // The document is played once and released.
  EXPECT_EQ(player.get_document(), nullptr);
  EXPECT_EQ(player.run(), -1);
}

TEST_F(Player, SceneOfLengthZeroShowsNoFrame) {
  player.initialise(nullptr, false);
  DocumentPlanC plan;
  plan.length = 0;
  plan.effects = {{kEffectId, "only", 0, 100}};
  ASSERT_EQ(load(plan), 0);
  // A scene without length is still a successful run: it returns 0 and prepares its effects,
  // unlike the -1 given when there is no document.
  EXPECT_EQ(player.run(), 0);
  EXPECT_EQ(journal.initialized, (std::vector<std::string>{"only 1"}));
  EXPECT_TRUE(journal.evaluated.empty());
  EXPECT_EQ(player.get_frame_count(), 0u);
}

TEST_F(Player, StartsAtTheStartPosition) {
  player.initialise(nullptr, false);
  player.set_start_position(1024);
  DocumentPlanC plan;
  // 76 ticks remain after the start position, about 37 ms, so the test is short yet leaves room
  // for frames.
  plan.length = 1100;
  plan.effects = {{kEffectId, "late", 0, 100000}};
  ASSERT_EQ(load(plan), 0);
  EXPECT_EQ(player.run(), 0);
  const std::vector<i32> times = times_of("late");
  ASSERT_FALSE(times.empty());
  // Not an equality, since the clock may already have moved on when the first frame is drawn.
  EXPECT_GE(times.front(), 1024);
  EXPECT_LT(times.back(), 1100);
}

TEST_F(Player, QuitFromTheDeviceWindowEndsPlaybackEarly) {
  for (QuitKind kind : {QuitKind::escape_key, QuitKind::window_close, QuitKind::process_quit}) {
    quit_kind = kind;
    // The fixture lives through all three passes, so the calls of the previous kind are dropped
    // here.
    journal = EffectJournal{};
    player.initialise(nullptr, false);
    DocumentPlanC plan;
    // That is 7,372,800 ticks; only the quit event can end the run in reasonable time.
    plan.length = 2048 * 3600;  // an hour
    plan.effects = {{kQuitEffectId, "quit", 0, 0x7fffff00}};
    ASSERT_EQ(load(plan), 0);
    EXPECT_EQ(player.run(), 0) << static_cast<int>(kind);
    EXPECT_LE(player.get_frame_count(), 3u) << static_cast<int>(kind);
    EXPECT_EQ(player.get_document(), nullptr);
  }
}

TEST_F(Player, WindowHasTheLayoutSizeWhateverTheFullScreenSize) {
  player.initialise(nullptr, false);
  // Differs from the 320 x 200 layout on purpose, so the size read back shows which of the two was
  // used.
  player.set_screen_size(1024, 768);
  DocumentPlanC plan;
  plan.layout_width = 320;
  plan.layout_height = 200;
  ASSERT_EQ(load(plan), 0);
  ASSERT_EQ(player.start_playback(false), 0);
  auto* device = dynamic_cast<OpenGLDeviceC*>(player.get_graphics_device());
  ASSERT_NE(device, nullptr);
  std::int32_t width = 0;
  std::int32_t height = 0;
  device->get_drawable_size(width, height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(device->get_window_type(), DEVICE_WINDOW_TOP_LEVEL);
  // The device pointer obtained above must not be used after this call, which takes the device
  // away from the player.
  player.finish_playback();
  EXPECT_EQ(player.get_graphics_device(), nullptr);
}

TEST_F(Player, EachPlayerStartsItsDevicesInAGroupOfItsOwn) {
  PlayerC other;
  other.set_message_callback([](const char*, const char*) {});
  other.get_class_registry().register_classdesc(opengl_device_class_desc());
  player.initialise(nullptr, false);
  other.initialise(nullptr, false);
  ASSERT_EQ(load(DocumentPlanC{}), 0);
  // Relies on the load() just before it, which filled bytes; both players thus read an identical
  // document.
  ASSERT_EQ(other.load_document_memory(bytes.data(), static_cast<i32>(bytes.size())), 0);
  ASSERT_EQ(player.start_playback(false), 0);
  ASSERT_EQ(other.start_playback(false), 0);
  EXPECT_EQ(player.get_device_group().get_user_count(), 1);
  EXPECT_EQ(other.get_device_group().get_user_count(), 1);
  // Each window is the first its player opened.
  for (PlayerC* each : {&player, &other}) {
    auto* window = static_cast<SDL_Window*>(each->get_graphics_device()->get_hwnd());
    // Both titles end in 0, so windows are numbered within each player's group; a count shared by
    // the players would give the second one a different number.
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Korvalin Player 0");
  }
  // Finishing one player first shows that the groups are independent: its shared context goes
  // while the other player keeps its own.
  other.finish_playback();
  EXPECT_FALSE(other.get_device_group().has_shared_context());
  EXPECT_TRUE(player.get_device_group().has_shared_context());
  player.finish_playback();
  EXPECT_EQ(player.get_device_group().get_user_count(), 0);
}

TEST_F(Player, FramesAreClearedToTheBackgroundColour) {
  player.initialise(nullptr, false);
  player.set_window_size(64, 48);
  DocumentPlanC plan;
  plan.background[0] = 1.0f;
  plan.background[1] = 0.5f;
  plan.background[2] = 0.0f;
  ASSERT_EQ(load(plan), 0);
  ASSERT_EQ(player.start_playback(false), 0);
  auto* device = dynamic_cast<OpenGLDeviceC*>(player.get_graphics_device());
  ASSERT_NE(device, nullptr);
  FrameImageC frame;
  // An ASSERT inside the lambda leaves only the lambda, so a failed capture does not stop the test
  // here; the size checks below stop it before any pixel is read.
  player.draw_frame(0, [&](GraphicsDeviceC*) { ASSERT_TRUE(device->capture_frame(frame)); });
  player.finish_playback();
  ASSERT_EQ(frame.width, 64);
  ASSERT_EQ(frame.height, 48);
  // Two opposite corners, with (63, 47) the last pixel of a 64 x 48 frame, and the centre.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{32, 24}}) {
    const std::uint8_t* pixel = frame.pixel(x, y);
    EXPECT_EQ(pixel[0], 255);
    // 0.5 of 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of 1.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
  }
}

// korv play --watch puts a rebuilt document on the running window; a document that
// does not load leaves the playing one as it was.
TEST_F(Player, ReloadPlaysTheNewSceneInTheSameWindowAndKeepsItWhenTheBytesAreBad) {
  player.initialise(nullptr, false);
  player.set_window_size(64, 48);
  DocumentPlanC plan;
  plan.background[0] = 1.0f;
  ASSERT_EQ(load(plan), 0);
  ASSERT_EQ(player.start_playback(false), 0);
  auto* device = dynamic_cast<OpenGLDeviceC*>(player.get_graphics_device());
  ASSERT_NE(device, nullptr);
  // Kept to compare after the reload: the same handle means that the window was not closed and
  // opened again.
  void* window = device->get_hwnd();
  // Draws one frame at time 0 and returns the colour at (32, 24), the middle of the 64 x 48
  // window. With no effects in the plan that is the background, which tells the documents apart.
  const auto centre = [&] {
    FrameImageC frame;
    player.draw_frame(0, [&](GraphicsDeviceC*) { EXPECT_TRUE(device->capture_frame(frame)); });
    const std::uint8_t* pixel = frame.pixel(32, 24);
    return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
  };
  EXPECT_EQ(centre(), (std::array<int, 3>{255, 0, 0}));

  plan.background[0] = 0.0f;
  plan.background[1] = 1.0f;
  const std::vector<std::uint8_t> green = write_player_document(plan);
  std::string error;
  ASSERT_EQ(player.reload_document_memory(green.data(), static_cast<i32>(green.size()), error), 0)
      << error;
  EXPECT_EQ(player.get_graphics_device(), device) << "the running device plays on";
  EXPECT_EQ(device->get_hwnd(), window);
  EXPECT_EQ(centre(), (std::array<int, 3>{0, 255, 0}));

  // The colour of the document that will be cut in half: were any of its scene put to use, the
  // centre would no longer be green.
  plan.background[1] = 0.0f;
  plan.background[2] = 1.0f;
  const std::vector<std::uint8_t> blue = write_player_document(plan);
  const std::string garbage = "this is not a document at all";
  struct Case {
    const char* what;
    const void* data;
    i32 size;
  };
  const Case cases[] = {
      {"not a document", garbage.data(), static_cast<i32>(garbage.size())},
      {"cut short", blue.data(), static_cast<i32>(blue.size() / 2)},
      {"no bytes", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that a text left by the previous one cannot satisfy the check
    // below.
    error.clear();
    EXPECT_NE(player.reload_document_memory(c.data, c.size, error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(centre(), (std::array<int, 3>{0, 255, 0})) << "the last good document plays on";
  }
  EXPECT_TRUE(messages.empty()) << "a reload shows no box";
  player.finish_playback();
}

TEST_F(Player, InitialiseRegistersTheSceneClassesInOrder) {
  ClassRegistryC& registry = player.get_class_registry();
  // Counted after SetUp has registered its own classes, so the test depends only on the three that
  // initialise appends behind them.
  const std::int32_t before = registry.get_class_count();
  player.initialise(nullptr, false);
  ASSERT_EQ(registry.get_class_count(), before + 3);
  EXPECT_STREQ(registry.get_classdesc_at(before)->get_class_name(), "Scene");
  EXPECT_STREQ(registry.get_classdesc_at(before + 1)->get_class_name(), "Scene to Image");
  EXPECT_STREQ(registry.get_classdesc_at(before + 2)->get_class_name(), "Scene Effect");
}

TEST_F(Player, CursorStaysHiddenWhileTheDeviceWindowComesAndGoes) {
  player.initialise(nullptr, false);
  DocumentPlanC plan;
  ASSERT_EQ(load(plan), 0);
  hide_cursor(false);
  // SDL_QUERY returns the cursor's state without changing it, so the checks do not disturb what
  // they measure.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ASSERT_EQ(player.start_playback(false), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the window does not bring it back";
  player.finish_playback();
  show_cursor();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(Player, DeviceThatCannotStartEndsRunWithMinusOne) {
  for (bool full_screen : {false, true}) {
    messages.clear();
    player.initialise(nullptr, full_screen);
    DocumentPlanC plan;
    plan.device_id = kFailingDeviceId;
    plan.effects = {{kEffectId, "never", 0, 100}};
    // Loading succeeds even with a device that cannot start, because the device is initialised
    // only when run() begins playback.
    ASSERT_EQ(load(plan), 0);
    EXPECT_EQ(player.run(), -1);
    EXPECT_EQ(FailingDeviceC::asked_window_type,
              full_screen ? DEVICE_WINDOW_FULL_SCREEN : DEVICE_WINDOW_TOP_LEVEL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(messages[0].text, full_screen
                                    ? "Could not initialise graphics device (init fullscreen)."
                                    : "Could not initialise graphics device (init windowed).");
    EXPECT_TRUE(journal.evaluated.empty());
    // A failed start releases the document too, so each pass has to load its own.
    EXPECT_EQ(player.get_document(), nullptr);
  }
}

}  // namespace
