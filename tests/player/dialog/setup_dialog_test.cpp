// The setup dialog and the loading window drawn headless (SDL's offscreen driver): the
// mouse is set in ImGui's input state, keys and window events go through SDL's queue,
// and what the window shows is read from its pixels.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/dialog/setup_dialog.h"

namespace {

struct RgbC {
  int r, g, b;
};

constexpr RgbC kLeftColour{200, 40, 30};
constexpr RgbC kRightColour{30, 60, 210};

// A 400 x 200 picture: one colour on the left half, another on the right.
DialogPictureC halves_picture(RgbC left, RgbC right) {
  DialogPictureC picture;
  picture.width = 400;
  picture.height = 200;
  picture.rgba.resize(400 * 200 * 4);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) {
      const RgbC c = x < 200 ? left : right;
      std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * 400 + x) * 4];
      p[0] = static_cast<std::uint8_t>(c.r);
      p[1] = static_cast<std::uint8_t>(c.g);
      p[2] = static_cast<std::uint8_t>(c.b);
      p[3] = 255;
    }
  }
  return picture;
}

RgbC pixel(const FrameImageC& frame, float x, float y) {
  const std::uint8_t* p = frame.pixel(static_cast<int>(x), static_cast<int>(y));
  return {p[0], p[1], p[2]};
}

bool near(RgbC a, RgbC b, int tolerance = 4) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The darkest grey level inside a rectangle: text drawn enabled is near black, text
// of a disabled control is dimmed towards the background.
int darkest(const FrameImageC& frame, const DialogRectC& rect) {
  int darkest = 255;
  for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.y + rect.height); ++y) {
    for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.x + rect.width); ++x) {
      const std::uint8_t* p = frame.pixel(x, y);
      darkest = std::min(darkest, (p[0] + p[1] + p[2]) / 3);
    }
  }
  return darkest;
}

// The pixels of a rectangle, to compare two frames.
std::vector<std::uint8_t> region(const FrameImageC& frame, const DialogRectC& rect) {
  std::vector<std::uint8_t> bytes;
  for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.y + rect.height); ++y) {
    const std::uint8_t* row = frame.pixel(static_cast<int>(rect.x), y);
    bytes.insert(bytes.end(), row, row + static_cast<std::size_t>(rect.width) * 4);
  }
  return bytes;
}

// The check mark's square: the left part of the check box, inside its frame.
DialogRectC check_square(const DialogRectC& box) {
  return {box.x + 3, box.y + 3, box.height - 6, box.height - 6};
}

class SetupDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(dialog_.open(halves_picture(kLeftColour, kRightColour),
                             halves_picture(kRightColour, kLeftColour), 3, error))
        << error;
    dialog_.set_capture(true);
    // Every new percent repaints (the player waits 40 ms between repaints).
    dialog_.set_repaint_interval(0);
    dialog_.set_open_page([this](const std::string& address) { opened_.push_back(address); });
    dialog_.step();
  }

  DialogRectC rect(const std::string& name) {
    DialogRectC found;
    EXPECT_TRUE(dialog_.control_rect(name, found)) << name;
    return found;
  }

  // One frame with the mouse at (x, y), the left button down or up.
  SetupResultC mouse(float x, float y, bool down) {
    return dialog_.step([=] {
      ImGuiIO& io = ImGui::GetIO();
      io.MousePos = ImVec2(x, y);
      io.MouseDown[0] = down;
    });
  }

  // Moves there, presses and releases: three frames, and one more to show the result.
  SetupResultC click(const DialogRectC& target) {
    mouse(target.center_x(), target.center_y(), false);
    mouse(target.center_x(), target.center_y(), true);
    const SetupResultC result = mouse(target.center_x(), target.center_y(), false);
    return result != SetupResultC::open ? result : mouse(-100, -100, false);
  }

  void push_key(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
  }

  SetupDialogC dialog_;
  std::vector<std::string> opened_;
};

TEST_F(SetupDialog, OpensWithTheBoxCheckedAnd800x600Selected) {
  EXPECT_TRUE(dialog_.form().full_screen);
  EXPECT_EQ(dialog_.form().resolution_index, 3u);
  const FrameImageC& frame = dialog_.last_frame();
  ASSERT_EQ(frame.width, kDialogWidth);
  ASSERT_EQ(frame.height, kDialogHeight);
  // The setup picture fills its place.
  EXPECT_TRUE(near(pixel(frame, 100, 100), kLeftColour));
  EXPECT_TRUE(near(pixel(frame, 300, 100), kRightColour));
  // A check mark is drawn, and the list's text is drawn enabled.
  EXPECT_LT(darkest(frame, check_square(rect("Fullscreen"))), 40);
  EXPECT_LT(darkest(frame, rect("list")), 40);
  // Every control has its place in the lower band.
  for (const char* name : {"Fullscreen", "list", "www", "play", "exit"}) {
    EXPECT_GE(rect(name).y, kPictureRect.height) << name;
    EXPECT_LE(rect(name).y + rect(name).height, kDialogHeight) << name;
  }
}

TEST_F(SetupDialog, UncheckingTheBoxDisablesTheListAndCheckingEnablesIt) {
  const DialogRectC box = rect("Fullscreen");
  const DialogRectC list = rect("list");
  click(box);
  EXPECT_FALSE(dialog_.form().full_screen);
  EXPECT_GT(darkest(dialog_.last_frame(), check_square(box)), 150) << "no check mark";
  EXPECT_GT(darkest(dialog_.last_frame(), list), 80) << "the list's text is dimmed";
  // A disabled list does not open.
  click(list);
  DialogRectC entry;
  EXPECT_FALSE(dialog_.control_rect("1024 x 768", entry));

  click(box);
  EXPECT_TRUE(dialog_.form().full_screen);
  EXPECT_LT(darkest(dialog_.last_frame(), check_square(box)), 40);
  EXPECT_LT(darkest(dialog_.last_frame(), list), 40);
}

TEST_F(SetupDialog, ChoosingAnEntryChangesTheSelectionAndTheListText) {
  const DialogRectC list = rect("list");
  const std::vector<std::uint8_t> before = region(dialog_.last_frame(), list);
  click(list);
  // Every entry shows while the list is open.
  DialogRectC entry;
  for (const char* name : kResolutionNames) {
    EXPECT_TRUE(dialog_.control_rect(name, entry)) << name;
  }
  click(rect("1600 x 1200"));
  EXPECT_EQ(dialog_.form().resolution_index, 8u);
  EXPECT_FALSE(dialog_.control_rect("1600 x 1200", entry)) << "the list closed";
  EXPECT_NE(region(dialog_.last_frame(), list), before);

  click(list);
  click(rect("400 x 300"));
  EXPECT_EQ(dialog_.form().resolution_index, 0u);
}

struct KeyCase {
  const char* what;
  SDL_Keycode key;
  SetupResultC result;
};

TEST_F(SetupDialog, EnterPlaysAndEscapeExits) {
  const KeyCase cases[] = {
      {"Escape", SDLK_ESCAPE, SetupResultC::exit},
      {"Enter", SDLK_RETURN, SetupResultC::play},
      {"keypad Enter", SDLK_KP_ENTER, SetupResultC::play},
      // Other keys do nothing.
      {"Space", SDLK_SPACE, SetupResultC::open},
      {"letter", SDLK_p, SetupResultC::open},
  };
  for (const KeyCase& entry : cases) {
    SetupDialogC dialog;
    std::string error;
    ASSERT_TRUE(dialog.open({}, {}, 3, error)) << error;
    dialog.step();
    push_key(entry.key);
    EXPECT_EQ(dialog.step(), entry.result) << entry.what;
  }
}

TEST_F(SetupDialog, ClosingTheWindowOrATerminationRequestExits) {
  for (const bool close_window : {true, false}) {
    SetupDialogC dialog;
    std::string error;
    ASSERT_TRUE(dialog.open({}, {}, 3, error)) << error;
    dialog.step();
    SDL_Event event{};
    if (close_window) {
      event.type = SDL_WINDOWEVENT;
      event.window.event = SDL_WINDOWEVENT_CLOSE;
      event.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    } else {
      event.type = SDL_QUIT;
    }
    SDL_PushEvent(&event);
    EXPECT_EQ(dialog.step(), SetupResultC::exit) << (close_window ? "close" : "quit");
  }
}

TEST_F(SetupDialog, EscapeWithTheListOpenClosesOnlyTheList) {
  click(rect("list"));
  DialogRectC entry;
  ASSERT_TRUE(dialog_.control_rect("800 x 600", entry));
  push_key(SDLK_ESCAPE);
  EXPECT_EQ(dialog_.step(), SetupResultC::open);
  dialog_.step();
  EXPECT_FALSE(dialog_.control_rect("800 x 600", entry)) << "the list closed";
  push_key(SDLK_ESCAPE);
  EXPECT_EQ(dialog_.step(), SetupResultC::exit);
}

TEST_F(SetupDialog, ButtonsPlayExitAndOpenThePage) {
  EXPECT_EQ(click(rect("www")), SetupResultC::open) << "the dialog stays";
  EXPECT_EQ(opened_, std::vector<std::string>{kWebPageAddress});
  // "play" with the box unchecked keeps the selection the list shows.
  click(rect("Fullscreen"));
  EXPECT_EQ(click(rect("play")), SetupResultC::play);
  EXPECT_FALSE(dialog_.form().full_screen);
  EXPECT_EQ(dialog_.form().resolution_index, 3u);

  SetupDialogC other;
  std::string error;
  ASSERT_TRUE(other.open({}, {}, 7, error)) << error;
  EXPECT_EQ(other.form().resolution_index, 7u) << "opens on the stored choice";
}

TEST_F(SetupDialog, LoadingWindowShowsItsPictureAndProgressAndAnswersNothing) {
  ASSERT_EQ(click(rect("play")), SetupResultC::play);
  dialog_.show_loading();
  const FrameImageC& frame = dialog_.last_frame();
  // The loading picture has its halves the other way round.
  EXPECT_TRUE(near(pixel(frame, 100, 100), kRightColour));
  EXPECT_TRUE(near(pixel(frame, 300, 100), kLeftColour));
  // Every control is dimmed.
  EXPECT_GT(darkest(frame, check_square(rect("Fullscreen"))), 60);
  EXPECT_GT(darkest(frame, rect("exit")), 60);

  dialog_.post_progress(0.5f);
  EXPECT_FLOAT_EQ(dialog_.progress(), 0.5f);
  const DialogRectC bar = rect("progress");
  const RgbC filled = pixel(dialog_.last_frame(), bar.x + bar.width * 0.2f, bar.y + 3);
  const RgbC empty = pixel(dialog_.last_frame(), bar.x + bar.width * 0.8f, bar.y + 3);
  EXPECT_FALSE(near(filled, empty, 30)) << "half the bar is filled";
  dialog_.post_progress(1.0f);
  EXPECT_TRUE(near(pixel(dialog_.last_frame(), bar.x + bar.width * 0.8f, bar.y + 3), filled));

  // Clicks and keys change nothing.
  const SetupFormC before = dialog_.form();
  click(rect("Fullscreen"));
  push_key(SDLK_ESCAPE);
  dialog_.step();
  EXPECT_EQ(dialog_.form().full_screen, before.full_screen);
  EXPECT_TRUE(dialog_.is_open());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(SetupDialog, ProgressOutsideZeroToOneIsClamped) {
  dialog_.show_loading();
  const struct {
    float fraction;
    float shown;
  } cases[] = {{-0.5f, 0.0f}, {2.0f, 1.0f}, {std::nanf(""), 0.0f}, {0.25f, 0.25f}};
  for (const auto& entry : cases) {
    dialog_.post_progress(entry.fraction);
    EXPECT_FLOAT_EQ(dialog_.progress(), entry.shown) << entry.fraction;
  }
}

TEST_F(SetupDialog, TerminationWhileLoadingWaitsForThePlayback) {
  dialog_.show_loading();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  dialog_.post_progress(0.3f);
  EXPECT_TRUE(dialog_.is_open());
  dialog_.close();
  // The frame loop finds the request in the queue.
  SDL_Event event{};
  bool found = false;
  while (SDL_PollEvent(&event) != 0) {
    found = found || event.type == SDL_QUIT;
  }
  EXPECT_TRUE(found);
}

TEST(SetupDialogPictures, MissingPicturesLeaveTheirPlaceBlank) {
  SetupDialogC dialog;
  std::string error;
  ASSERT_TRUE(dialog.open({}, {}, 3, error)) << error;
  dialog.set_capture(true);
  dialog.step();
  const FrameImageC& frame = dialog.last_frame();
  // The picture's place has the window's colour all over.
  const RgbC background = pixel(frame, 5, 5);
  for (const auto& [x, y] : {std::pair{100, 100}, {300, 50}, {390, 190}}) {
    EXPECT_TRUE(near(pixel(frame, x, y), background, 0)) << x << "," << y;
  }
  DialogRectC play;
  EXPECT_TRUE(dialog.control_rect("play", play));
}

}  // namespace
