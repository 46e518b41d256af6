/*
 * Shows a small borderless window with a picture and a few controls, drawn with ImGui over OpenGL,
 * and later turns it into the loading window with a progress bar. open builds everything and close
 * takes it down; in between, step takes the queued events, draws a frame and returns the choice so
 * far, and run repeats step until there is one. After show_loading the loader holds the thread, so
 * its calls to post_progress are what keeps events and painting going. Events and widgets both
 * write result_, and the first choice stands.
 */
#include "player/dialog/setup_dialog.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include "platform/opengl_functions.h"
#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/browser.h"
#include "platform/debug_log.h"
#include "platform/dynamic_library.h"

namespace {

// While nothing happens the modal loop still draws now and then.
constexpr int kIdleWaitMs = 250;
constexpr float kFontPixels = 14.0f;

Uint32 progress_event_type() {
  // A function-local static, so SDL hands out the number once and later calls compare with the
  // same one.
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// A sans-serif system font close to the dialog's "Arial"; empty when fontconfig has none.
std::string find_dialog_font() {
  std::string path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial"));
  if (pattern == nullptr) {
    return path;
  }
  // Both substitutions have to precede the match: they add the configured aliases and the
  // defaults, through which a system without Arial still finds a similar font.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      file != nullptr) {
    // The string belongs to match, so it is copied before match is destroyed.
    path = reinterpret_cast<const char*>(file);
  }
  if (match != nullptr) {
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  // ImGui's rasteriser reads TrueType and OpenType outlines only.
  const bool outline = path.ends_with(".ttf") || path.ends_with(".otf") ||
                       path.ends_with(".TTF") || path.ends_with(".OTF");
  // A match such as a .pfb file gives an empty path, and open then takes ImGui's built-in font.
  return outline ? path : std::string();
}

// Light grey like a classic desktop dialog, square corners, no window padding.
void set_dialog_style() {
  // Sets the whole colour table, so the single colours below have to come after it.
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0.0f;
  style.WindowBorderSize = 0.0f;
  style.WindowPadding = ImVec2(0.0f, 0.0f);
  style.FrameRounding = 0.0f;
  style.PopupRounding = 0.0f;
  style.FrameBorderSize = 1.0f;
  style.FramePadding = ImVec2(4.0f, 2.0f);
  style.DisabledAlpha = 0.45f;
  style.Colors[ImGuiCol_WindowBg] = ImVec4(0.88f, 0.88f, 0.88f, 1.0f);
  style.Colors[ImGuiCol_FrameBg] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
  style.Colors[ImGuiCol_Button] = ImVec4(0.82f, 0.82f, 0.82f, 1.0f);
  style.Colors[ImGuiCol_Border] = ImVec4(0.45f, 0.45f, 0.45f, 1.0f);
  style.Colors[ImGuiCol_CheckMark] = ImVec4(0.0f, 0.0f, 0.0f, 1.0f);
  style.Colors[ImGuiCol_PlotHistogram] = ImVec4(0.15f, 0.45f, 0.85f, 1.0f);
}

}  // namespace

SetupDialogC::SetupDialogC()
    : open_page_([](const std::string& address) { korv::open_in_browser(address); }) {}

SetupDialogC::~SetupDialogC() { close(); }

bool SetupDialogC::open(const DialogPictureC& setup_picture,
                        const DialogPictureC& loading_picture,
                        std::uint32_t resolution_index, std::string& error) {
  // Takes down a dialog that is still open, so opening twice does not leave its window and context
  // behind.
  close();
  form_ = SetupFormC{};
  // The nine names allow 0 to 8; an index of 9 or more keeps the form's own default, so
  // draw_controls can index the names with it unchecked.
  form_.resolution_index =
      resolution_index < kResolutionNames.size() ? resolution_index : form_.resolution_index;
  result_ = SetupResultC::open;
  loading_ = false;
  progress_ = 0.0f;
  shown_percent_ = -1;
  quit_while_loading_ = false;
  escape_while_loading_ = false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  video_started_ = true;
  progress_event_type();
  // Attributes count only for windows and contexts created after they are set, so old ones are
  // reset here first. The 2.1 compatibility context offers the fixed-function calls that ImGui's
  // OpenGL2 back end draws with.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kDialogWidth, kDialogHeight,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (window_ != nullptr) {
    context_ = SDL_GL_CreateContext(window_);
  }
  if (window_ == nullptr || context_ == nullptr) {
    // Fetched before close, whose own SDL calls could replace the message.
    error = SDL_GetError();
    close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  korv::keep_gl_drivers_loaded();
  // The loader must never wait for the screen's refresh to go on.
  SDL_GL_SetSwapInterval(0);

  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the dialog is stored
  io.LogFilename = nullptr;
  const std::string font = find_dialog_font();
  if (font.empty() || io.Fonts->AddFontFromFileTTF(font.c_str(), kFontPixels) == nullptr) {
    korv::debug_log("setup dialog: no system font, using the built-in one\n");
    io.Fonts->AddFontDefault();
  }
  set_dialog_style();
  ImGui_ImplSDL2_InitForOpenGL(window_, context_);
  ImGui_ImplOpenGL2_Init();

  setup_texture_ = upload(setup_picture);
  loading_texture_ = upload(loading_picture);

  // The first frame is drawn before the window shows, so it never shows empty.
  draw();
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  return true;
}

std::uint32_t SetupDialogC::upload(const DialogPictureC& picture) {
  if (picture.rgba.empty() || picture.width <= 0 || picture.height <= 0) {
    // 0 is never the name of a texture: draw_picture takes it as no picture, and glDeleteTextures
    // ignores it.
    return 0;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would be
  // incomplete and would not show.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps linear filtering from mixing in the opposite edge when a picture is scaled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, picture.rgba.data());
  return texture;
}

void SetupDialogC::close() {
  // Goes backwards through what open made: textures and back ends need the context, and the
  // context goes before its window. Parts are tested first and nulled afterwards, so this also
  // serves a half-finished open and a second call.
  if (imgui_ != nullptr) {
    make_current();
    const GLuint textures[] = {setup_texture_, loading_texture_};
    glDeleteTextures(2, textures);
    setup_texture_ = loading_texture_ = 0;
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(imgui_);
    imgui_ = nullptr;
  }
  if (context_ != nullptr) {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  SDL_GL_ResetAttributes();
  if (video_started_) {
    // The video system stays started for the device window: events queued now (a
    // termination request) survive into the frame loop.
    if (quit_while_loading_) {
      // take_events removed the request from the queue during loading, so it is queued again for
      // whoever reads events next.
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      quit_while_loading_ = false;
    }
    video_started_ = false;
  }
  // From here on control_rect finds nothing, rather than places in a window that is gone.
  rects_.clear();
  list_open_ = false;
  close_list_ = false;
}

void SetupDialogC::make_current() {
  ImGui::SetCurrentContext(imgui_);
  SDL_GL_MakeCurrent(window_, context_);
}

void SetupDialogC::handle_key(std::int32_t key) {
  if (key == SDLK_ESCAPE || key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    // An open list takes the key itself, as a drop-down list does.
    if (list_open_) {
      // Only a request: ImGui can close the list just while it is being drawn, so draw_controls
      // does it in the next frame.
      close_list_ = true;
      return;
    }
    result_ = key == SDLK_ESCAPE ? SetupResultC::exit : SetupResultC::play;
  }
}

void SetupDialogC::take_events() {
  make_current();
  const Uint32 own_window = SDL_GetWindowID(window_);
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == progress_event_type()) {
      // Undoes the scaling of post_progress: a code of 2560 is 0.256. If several are waiting, the
      // last one taken stands.
      progress_ = static_cast<float>(event.user.code) / 10000.0f;
      continue;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (loading_) {
      // The loading window answers Escape alone, which ends the run at once; a
      // termination request waits for playback.
      if (event.type == SDL_QUIT) {
        quit_while_loading_ = true;
      } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
        escape_while_loading_ = true;
      }
      continue;
    }
    if (result_ != SetupResultC::open) {
      // Escape right after "play", before the loading window shows, is Escape while
      // loading: the run ends at the load's first step.
      if (result_ == SetupResultC::play && event.type == SDL_KEYDOWN &&
          event.key.keysym.sym == SDLK_ESCAPE) {
        escape_while_loading_ = true;
      }
      continue;
    }
    if (event.type == SDL_QUIT) {
      result_ = SetupResultC::exit;
    } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == own_window &&
               event.window.event == SDL_WINDOWEVENT_CLOSE) {
      result_ = SetupResultC::exit;
    } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
      // Repeats are left out, so holding Escape to close the list does not go on to leave the
      // dialog.
      handle_key(event.key.keysym.sym);
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
      // The widgets take a click in the next frame: what came after it waits for that
      // frame, so Enter right after a click on the box plays with the box as clicked.
      break;
    }
  }
}

SetupResultC SetupDialogC::step(const std::function<void()>& input) {
  if (window_ == nullptr) {
    // Without a window, after a failed open or a close, the answer is exit, which also ends the
    // loop in run.
    return SetupResultC::exit;
  }
  take_events();
  // Once a choice is made, nothing is drawn until show_loading; the window keeps its last frame
  // meanwhile.
  if (result_ == SetupResultC::open || loading_) {
    draw(input);
  }
  return result_;
}

SetupResultC SetupDialogC::run() {
  while (step() == SetupResultC::open) {
    // With a null event SDL leaves what arrived in the queue, so the next step still finds it.
    // Events that take_events held back after a click end the wait at once.
    SDL_WaitEventTimeout(nullptr, kIdleWaitMs);
  }
  return result_;
}

void SetupDialogC::show_loading() {
  loading_ = true;
  progress_ = 0.0f;
  shown_percent_ = -1;
  if (window_ != nullptr) {
    step();
    // step has just painted 0 %, so a first progress of 0.004, still 0 %, causes no repaint.
    shown_percent_ = 0;
    last_paint_ms_ = SDL_GetTicks64();
  }
}

void SetupDialogC::post_progress(float fraction) {
  if (window_ == nullptr) {
    return;
  }
  // NaN and infinities count as 0, since clamp would pass a NaN on and lround has no defined
  // result for it. Other values are limited to 0 to 1.
  const float clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
  SDL_Event event{};
  event.type = progress_event_type();
  event.user.code = static_cast<Sint32>(std::lround(clamped * 10000.0f));
  SDL_PushEvent(&event);
  // The loader runs on this thread: its progress is the moment to look at the queue.
  take_events();
  // A repaint costs a few milliseconds of the load: one per whole percent at most,
  // and none sooner than the interval after the last.
  const int percent = static_cast<int>(progress_ * 100.0f);
  const std::uint64_t now = SDL_GetTicks64();
  // A percent that comes too soon is not lost: shown_percent_ keeps its old value, so a later call
  // still sees the difference. Testing for unequal also repaints when progress falls back.
  if (percent != shown_percent_ && now - last_paint_ms_ >= repaint_interval_ms_) {
    draw();
    shown_percent_ = percent;
    last_paint_ms_ = now;
  }
}

bool SetupDialogC::control_rect(const std::string& name, DialogRectC& rect) const {
  // Knows only controls that have been drawn; otherwise rect is left as it was. The entries of the
  // resolution list are there only while it is open.
  const auto found = rects_.find(name);
  if (found == rects_.end()) {
    return false;
  }
  rect = found->second;
  return true;
}

void SetupDialogC::remember_rect(const std::string& name) {
  // ImGui reports the item submitted last, so this has to be called directly after the widget it
  // is meant for.
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  rects_[name] = DialogRectC{min.x, min.y, max.x - min.x, max.y - min.y};
}

void SetupDialogC::draw_picture() {
  const std::uint32_t texture = loading_ ? loading_texture_ : setup_texture_;
  if (texture != 0) {
    ImGui::SetCursorPos(ImVec2(kPictureRect.x, kPictureRect.y));
    // ImGui passes the identifier through untouched, and its OpenGL2 back end turns it back into
    // the texture name.
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                 ImVec2(kPictureRect.width, kPictureRect.height));
  }
  if (loading_) {
    char overlay[16];
    // Cut, not rounded, like the percent in post_progress: 0.256 shows as 25 %. The longest text,
    // "100 %", fits the buffer easily.
    std::snprintf(overlay, sizeof overlay, "%d %%", static_cast<int>(progress_ * 100.0f));
    ImGui::SetCursorPos(ImVec2(kProgressRect.x, kProgressRect.y));
    ImGui::ProgressBar(progress_, ImVec2(kProgressRect.width, kProgressRect.height), overlay);
    remember_rect("progress");
  }
}

void SetupDialogC::draw_controls() {
  // While loading, the controls stay visible but greyed, and ImGui reports no clicks on them.
  ImGui::BeginDisabled(loading_);
  ImGui::SetCursorPos(ImVec2(kCheckBoxPlace.x, kCheckBoxPlace.y));
  ImGui::Checkbox("Fullscreen", &form_.full_screen);
  remember_rect("Fullscreen");

  // The resolution only matters in full screen.
  ImGui::BeginDisabled(!form_.full_screen);
  ImGui::SetCursorPos(ImVec2(kListPlace.x, kListPlace.y));
  ImGui::SetNextItemWidth(kListPlace.width);
  // ImGui shows nothing of a label after "##"; it only serves as the identifier.
  const bool list_open = ImGui::BeginCombo("##resolution",
                                           kResolutionNames[form_.resolution_index],
                                           ImGuiComboFlags_HeightLargest);
  if (list_open) {
    for (std::uint32_t i = 0; i < kResolutionNames.size(); ++i) {
      const bool selected = i == form_.resolution_index;
      if (ImGui::Selectable(kResolutionNames[i], selected)) {
        // The closed box was already given its text above, so a new choice shows there from the
        // next frame on.
        form_.resolution_index = i;
      }
      remember_rect(kResolutionNames[i]);
      if (selected) {
        ImGui::SetItemDefaultFocus();
      }
    }
    if (close_list_) {
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndCombo();
  } else {
    for (const char* name : kResolutionNames) {
      // Drops the places of entries no longer on screen, so control_rect does not offer them.
      rects_.erase(name);
    }
  }
  // Already false in the frame that carries out the closing, so the next Enter or Escape reaches
  // the dialog itself.
  list_open_ = list_open && !close_list_;
  close_list_ = false;
  ImGui::EndDisabled();
  // The list's own rectangle is the closed box, also while its entries show.
  rects_["list"] = DialogRectC{kListPlace.x, kListPlace.y, kListPlace.width,
                               ImGui::GetFrameHeight()};

  const ImVec2 button_size(kPlayButton.width, kPlayButton.height);
  ImGui::SetCursorPos(ImVec2(kWwwButton.x, kWwwButton.y));
  if (ImGui::Button("www", button_size)) {
    open_page_(kWebPageAddress);
  }
  remember_rect("www");
  // The default button wears a heavier frame.
  ImGui::SetCursorPos(ImVec2(kPlayButton.x, kPlayButton.y));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
  // The button is called before the test so that it is drawn in any case; the test keeps a choice
  // already made.
  if (ImGui::Button("play", button_size) && result_ == SetupResultC::open) {
    result_ = SetupResultC::play;
  }
  ImGui::PopStyleVar();
  remember_rect("play");
  ImGui::SetCursorPos(ImVec2(kExitButton.x, kExitButton.y));
  if (ImGui::Button("exit", button_size) && result_ == SetupResultC::open) {
    result_ = SetupResultC::exit;
  }
  remember_rect("exit");
  ImGui::EndDisabled();
}

void SetupDialogC::draw(const std::function<void()>& input) {
  make_current();
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // Runs after the back ends have filled in their input and before NewFrame reads it, so what the
  // caller sets here wins.
  if (input) {
    input();
  }
  ImGuiIO& io = ImGui::GetIO();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  // Starting at the corner and filling the window makes ImGui's coordinates the same as those of
  // the layout rectangles.
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin(kDialogTitle, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoScrollWithMouse);
  draw_picture();
  draw_controls();
  // The thin border of a window without caption.
  ImGui::GetForegroundDrawList()->AddRect(ImVec2(0.0f, 0.0f), io.DisplaySize,
                                          IM_COL32(64, 64, 64, 255));
  ImGui::End();
  ImGui::Render();

  int width = 0;
  int height = 0;
  // On a scaled display the drawable can have more pixels than the window has units, and the
  // viewport needs the pixels.
  SDL_GL_GetDrawableSize(window_, &width, &height);
  glViewport(0, 0, width, height);
  const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  glClearColor(background.x, background.y, background.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  if (capture_) {
    // Has to happen before the swap, which leaves the back buffer undefined.
    read_frame();
  }
  SDL_GL_SwapWindow(window_);
}

void SetupDialogC::read_frame() {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  last_frame_.width = width;
  last_frame_.height = height;
  std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(width) * height * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  last_frame_.rgba.resize(bottom_up.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // OpenGL's first row is the bottom one: at a height of 231, row 0 of the result comes from row
  // 230.
  for (int y = 0; y < height; ++y) {
    std::memcpy(last_frame_.rgba.data() + static_cast<std::size_t>(y) * row,
                bottom_up.data() + static_cast<std::size_t>(height - 1 - y) * row, row);
  }
}
