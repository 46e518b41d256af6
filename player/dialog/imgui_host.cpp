/*
 * Runs a Dear ImGui interface in a window and OpenGL context made elsewhere, sharing both with a
 * graphics device. attach comes first; after it a round is poll, begin_frame, the caller's widgets
 * and end_frame, which draws, copies the pixels if asked and swaps. begin_frame and end_frame
 * select both contexts again, because the device's drawing may have left others current.
 */
#include "player/dialog/imgui_host.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include "platform/opengl_functions.h"
#include <imgui.h>

#include <cstring>

#include "gldevice/opengl_device.h"

namespace {

char editor_key(const SDL_Keysym& key) {
  // With Ctrl held only Z, Y, S and Q count, so Ctrl+L does not act as a plain L. 0 means the key
  // is not one of the editor's.
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  if (ctrl) {
    switch (key.sym) {
      case SDLK_z: return shift ? 'Z' : 'z';
      case SDLK_y: return 'Z';
      case SDLK_s: return 's';
      case SDLK_q: return 'q';
      default: return 0;
    }
  }
  switch (key.sym) {
    case SDLK_SPACE: return ' ';
    case SDLK_HOME: return 'h';
    case SDLK_END: return 'e';
    case SDLK_LEFT: return '<';
    case SDLK_RIGHT: return '>';
    case SDLK_PAGEUP: return '[';
    case SDLK_PAGEDOWN: return ']';
    case SDLK_DELETE: return 'x';
    case SDLK_l: return 'l';
    default: return 0;
  }
}

}  // namespace

ImGuiHostC::~ImGuiHostC() {
  if (imgui_ != nullptr) {
    // The back ends free their resources in the current contexts, so both are selected first. The
    // window and its OpenGL context are not destroyed here and must outlive the host.
    ImGui::SetCurrentContext(imgui_);
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(imgui_);
  }
}

bool ImGuiHostC::attach(void* window, void* context, std::string& error) {
  if (window == nullptr || context == nullptr) {
    error = "no window to draw in";
    return false;
  }
  window_ = window;
  context_ = context;
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the layout is the editor's own, not remembered
  io.LogFilename = nullptr;
  io.Fonts->AddFontDefault();
  ImGui::StyleColorsDark();
  ImGui::GetStyle().WindowRounding = 0.0f;
  ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window_), context_);
  ImGui_ImplOpenGL2_Init();
  return true;
}

HostEventsC ImGuiHostC::poll(int wait_ms) {
  HostEventsC events;
  if (imgui_ == nullptr) {
    // Without a successful attach the answer is close, so a loop built on poll ends instead of
    // spinning.
    events.close = true;
    return events;
  }
  ImGui::SetCurrentContext(imgui_);
  const Uint32 own = SDL_GetWindowID(static_cast<SDL_Window*>(window_));
  SDL_Event event;
  bool any = SDL_PollEvent(&event) != 0;
  if (!any && wait_ms > 0) {
    // Only the first event is waited for. A timeout gives 0, the loop below is skipped and redraw
    // stays false.
    any = SDL_WaitEventTimeout(&event, wait_ms) != 0;
  }
  while (any) {
    events.redraw = true;
    if (event.type == SDL_QUIT) {
      events.close = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == own &&
               event.window.event == SDL_WINDOWEVENT_CLOSE) {
      events.close = true;
    } else if (event.type == SDL_USEREVENT) {
      // The device's own quit message: the editor decides when to end.
    } else {
      // WantTextInput is as the last ImGui frame left it. Repeats are not filtered, so holding an
      // arrow key adds one letter per repeat.
      if (event.type == SDL_KEYDOWN && !ImGui::GetIO().WantTextInput) {
        if (const char key = editor_key(event.key.keysym); key != 0) {
          events.keys += key;
        }
      }
      ImGui_ImplSDL2_ProcessEvent(&event);
      OpenGLDeviceC::dispatch_event(event);
    }
    any = SDL_PollEvent(&event) != 0;
  }
  return events;
}

void ImGuiHostC::begin_frame(const std::function<void()>& input) {
  ImGui::SetCurrentContext(imgui_);
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // The back end takes the pointer from SDL's global mouse state, which on X11 follows
  // only raw input events: a pointer moved by warping (xdotool, remote desktops) is
  // not seen there while a button is held. The window's own motion events are.
  SDL_Window* window = static_cast<SDL_Window*>(window_);
  // Placed after the back end's NewFrame, which sets its own position, and before ImGui::NewFrame,
  // which reads it.
  if (SDL_GetMouseFocus() == window) {
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  }
  if (input) {
    input();
  }
  ImGui::NewFrame();
}

void ImGuiHostC::end_frame() {
  ImGui::SetCurrentContext(imgui_);
  ImGui::Render();
  SDL_Window* window = static_cast<SDL_Window*>(window_);
  SDL_GL_MakeCurrent(window, context_);
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  // The device may have left an offscreen buffer bound; the interface belongs in the window's own.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  // glClear obeys the scissor box, so a leftover one would clear only part of the window.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.1f, 0.1f, 0.11f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The device leaves its own state behind; ImGui sets what it needs and puts it back.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_ALPHA_TEST);
  glColor4f(1, 1, 1, 1);
  // A texture matrix left by the device would shift or scale ImGui's font and image coordinates.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  glPopAttrib();
  if (capture_ && width > 0 && height > 0) {
    last_frame_.width = width;
    last_frame_.height = height;
    last_frame_.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    std::vector<std::uint8_t> rows(last_frame_.rgba.size());
    // Read before the swap, while the back buffer still holds this frame.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // OpenGL delivers the bottom row first, so the rows are turned over: with a height of 3, row 0
    // is copied from row 2.
    for (int y = 0; y < height; ++y) {
      std::memcpy(last_frame_.rgba.data() + stride * y, rows.data() + stride * (height - 1 - y), stride);
    }
  }
  SDL_GL_SwapWindow(window);
}

void ImGuiHostC::set_title(const std::string& title) {
  // Callers may pass the title in every frame; SDL hears of changes only. A title given before
  // attach is not remembered, so giving it again later still sets it.
  if (title != title_ && window_ != nullptr) {
    SDL_SetWindowTitle(static_cast<SDL_Window*>(window_), title.c_str());
    title_ = title;
  }
}
