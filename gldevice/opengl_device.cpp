/*
 * Runs a window with its own OpenGL context, from creation through frames to teardown. init_device
 * builds the window, context and viewport size; after that a frame goes through activate, which
 * binds the render target or the window's frame, then drawing, then present, which flushes the
 * target or resolves and swaps. dispatch_event finds the device behind an SDL event, and a resize
 * comes back through set_size. window_ and context_ live and go together, render_target_ decides
 * where drawing and presenting go, and buffers_ lists the buffers whose OpenGL objects are
 * released before the context.
 */
#include "gldevice/opengl_device.h"

#include <SDL.h>
#include "platform/opengl_functions.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "animation/math/color.h"
#include "gldevice/frame_image.h"
#include "gldevice/headless.h"
#include "gldevice/opengl_buffer.h"
#include "gldevice/opengl_gui_draw.h"
#include "gldevice/opengl_viewport.h"
#include "gldevice/window_drawable.h"
#include "platform/debug_log.h"

namespace {

// Name under which a window carries its device pointer: create_window stores it, dispatch_event
// reads it, and it is cleared before the window is destroyed.
constexpr char kDeviceDataKey[] = "korv.device";

// SDL keeps these attributes globally and reads them when a window and its context are made, so
// they must be set before SDL_CreateWindow. The compatibility profile is needed because push_state
// and pop_state use attribute and matrix stacks, which a core profile lacks.
void set_context_attributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Gives the id of the window an event belongs to, or 0 for an event type not listed here. SDL
// gives no window the id 0, so such events match no device and dispatch_event returns false for
// them.
std::uint32_t event_window_id(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return event.key.windowID;
    case SDL_TEXTINPUT:
      return event.text.windowID;
    case SDL_MOUSEMOTION:
      return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return event.button.windowID;
    case SDL_USEREVENT:
      return event.user.windowID;
    default:
      return 0;
  }
}

}  // namespace

// gui_draw_ receives the device while it is still being built. Members are initialised in the
// order the header declares them, so access_, render_target_ and buffers_ do not exist yet when
// that constructor runs, and it must not reach them through the pointer.
OpenGLDeviceC::OpenGLDeviceC()
    : viewport_(new OpenGLViewportC()), gui_draw_(new OpenGLGuiDrawC(this)) {}

OpenGLDeviceC::~OpenGLDeviceC() {
  if (window_ != nullptr) {
    release_device();
  }
  // Buffers still registered were made with a pointer to this device and may outlive it, so they
  // are told last, after the release above had its chance to free their OpenGL objects.
  for (OpenGLBufferC* buffer : buffers_) {
    buffer->forget_device();
  }
}

ModuleObjectC* OpenGLDeviceC::create() { return new OpenGLDeviceC(); }

ClassIdentifierC OpenGLDeviceC::get_class_id() { return kOpenGLDeviceClassId; }

const char* OpenGLDeviceC::get_class_name() { return "OpenGL Device Driver"; }

DeviceObjectC* OpenGLDeviceC::query_interface(const SuperClassIdC& id) {
  if (id == SuperClassIdC(SUPERCLASS_VIEWPORT)) {
    // While a render target is set, its own viewport answers, so callers work with the size of the
    // surface actually drawn into. The GUI drawing below belongs to the device whatever the target
    // is.
    if (render_target_ != nullptr) {
      return render_target_->query_interface(id);
    }
    return viewport_.get();
  }
  if (id == SuperClassIdC(SUPERCLASS_GUI_DRAW)) {
    return gui_draw_.get();
  }
  return nullptr;
}

u32 OpenGLDeviceC::save(ChunkSaverC* /*saver*/) { return 0; }

u32 OpenGLDeviceC::load(ChunkLoaderC* /*loader*/) { return 0; }

// Starts the device for a top-level or full-screen window and returns false for other types or
// when a step fails. The group's window count and access_ change only at the end, so a failed
// start leaves both alone.
bool OpenGLDeviceC::init_device(void* /*instance*/, void* /*parent*/, u32 /*control_id*/,
                                u32 window_type, std::int32_t width, std::int32_t height,
                                std::int32_t bits_per_pixel, DocumentAccessC* access) {
  if (window_type == DEVICE_WINDOW_CHILD || window_type == DEVICE_WINDOW_HOSTED) {
    korv::debug_logf("OpenGL device: window type %u needs an editing host, which this "
                     "platform does not have.\n", window_type);
    return false;
  }
  if (window_type != DEVICE_WINDOW_TOP_LEVEL && window_type != DEVICE_WINDOW_FULL_SCREEN) {
    korv::debug_logf("OpenGL device: unknown window type %u.\n", window_type);
    return false;
  }
  // Starting again replaces the old window; without this its window and context pointers would be
  // overwritten and lost.
  if (window_ != nullptr) {
    release_device();
  }
  OpenGLDeviceGroupC& group = get_device_group();
  // Starting SDL's video stands in for registering the window class.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (!korv::start_video(group.is_offscreen())) {
      korv::debug_logf("OpenGL device: %s\n", SDL_GetError());
      return false;
    }
    korv::debug_log("class ok\n");
  }

  char title[256];
  std::snprintf(title, sizeof title, kOpenGLDeviceTitleFormat, group.get_window_number());

  if (window_type == DEVICE_WINDOW_TOP_LEVEL) {
    if (!create_window(title, width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE)) {
      return false;
    }
    window_type_ = window_type;
    std::int32_t drawable_width = 0;
    std::int32_t drawable_height = 0;
    // The viewport takes the drawable's size in pixels rather than the requested width and height,
    // since the window system may give the window another size.
    get_drawable_size(drawable_width, drawable_height);
    set_size(0, 0, drawable_width, drawable_height);
  } else {
    if (!create_window(title, width, height, SDL_WINDOW_BORDERLESS)) {
      return false;
    }
    window_type_ = window_type;
    // A depth of 0 asks for whatever depth the desktop has now.
    if (bits_per_pixel == 0) {
      bits_per_pixel = get_desktop_depth();
    }
    if (!enter_fullscreen(width, height, bits_per_pixel, false)) {
      destroy_window();
      return false;
    }
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    std::int32_t drawable_width = 0;
    std::int32_t drawable_height = 0;
    get_drawable_size(drawable_width, drawable_height);
    set_size(0, 0, drawable_width, drawable_height);
    // Set even when enter_fullscreen only covered the desktop and no mode changed: the flag tells
    // release_device and set_windowed that SDL's full screen has to be left.
    display_mode_changed_ = true;
  }
  // Gives set_windowed a type to return to before set_fullscreen has ever stored one.
  saved_window_type_ = window_type_;
  group.count_window();
  access_ = access;
  return true;
}

// Makes the window and its context as a pair: on failure window_ and context_ are both null again,
// on success both are set and the context is current. Other methods rely on this and test window_
// alone.
bool OpenGLDeviceC::create_window(const char* title, std::int32_t width, std::int32_t height,
                                  std::uint32_t flags) {
  set_context_attributes();
  // A width or height of 0 or less becomes 1, so the window has at least one pixel each way.
  window_ = SDL_CreateWindow(title, 0, 0, std::max(width, 1), std::max(height, 1),
                             flags | SDL_WINDOW_OPENGL);
  if (window_ == nullptr) {
    korv::debug_log("set pixel format failed.");
    korv::debug_logf(" (%s)\n", SDL_GetError());
    return false;
  }
  SDL_SetWindowData(window_, kDeviceDataKey, this);
  if (!create_context()) {
    // The steps above are undone in reverse order, so no window is left pointing at a device that
    // failed to start.
    SDL_SetWindowData(window_, kDeviceDataKey, nullptr);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  return true;
}

// Creates the context while the group's shared one is current, then makes it current itself. leave
// gets false on the path where add_user has not run yet and true once it has, so the group's count
// of users stays balanced.
bool OpenGLDeviceC::create_context() {
  OpenGLDeviceGroupC& group = get_device_group();
  if (!group.enter(window_)) {
    return false;
  }
  // SDL shares objects with the context current at creation: the shared one.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  context_ = SDL_GL_CreateContext(window_);
  // The attribute is global to SDL. Left at 1, it would make a context created later share with
  // whichever one happened to be current.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  // Lets go of the context that was current for sharing before the result is looked at, so neither
  // the failure path nor the group's leave runs with it still bound.
  SDL_GL_MakeCurrent(window_, nullptr);
  if (context_ == nullptr) {
    korv::debug_log("wglCreateContext failed.");
    korv::debug_logf(" (%s)\n", SDL_GetError());
    group.leave(false);
    return false;
  }
  group.add_user();
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    korv::debug_log("wglMakeCurrent failed");
    korv::debug_logf(" (%s)\n", SDL_GetError());
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    group.leave(true);
    return false;
  }
  korv::debug_log("Device Create\n");
  return true;
}

// Tears down in dependency order: OpenGL objects, context, place in the group, window. It does
// nothing without a window, so it may be called again after a release.
void OpenGLDeviceC::destroy_window() {
  if (window_ == nullptr) {
    return;
  }
  // Objects in the context go first, while it still exists.
  if (make_context_current()) {
    // release_buffer must not attach or detach buffers during this loop, because changing the
    // vector would invalidate the iteration.
    for (OpenGLBufferC* buffer : buffers_) {
      buffer->release_buffer();
    }
    gui_draw_->release_font_lists();
    release_frame();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  SDL_GL_MakeCurrent(window_, nullptr);
  if (context_ != nullptr) {
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    // Balances add_user in create_context, which is why it happens only when there was a context
    // to delete.
    get_device_group().leave(true);
  }
  SDL_SetWindowData(window_, kDeviceDataKey, nullptr);
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  render_target_ = nullptr;
  korv::debug_log("Device Destroy\n");
}

// Full screen is left while the window still exists, so that SDL puts the desktop's mode back
// before the window goes. Without a window only the flag is reset.
void OpenGLDeviceC::release_device() {
  if (display_mode_changed_ && window_ != nullptr) {
    SDL_SetWindowFullscreen(window_, 0);
  }
  display_mode_changed_ = false;
  destroy_window();
}

bool OpenGLDeviceC::make_context_current() {
  if (window_ == nullptr || context_ == nullptr) {
    return false;
  }
  return SDL_GL_MakeCurrent(window_, context_) == 0;
}

// Ends a frame. With a render target set, only that target is flushed and the window keeps showing
// its last picture.
void OpenGLDeviceC::present() {
  if (render_target_ != nullptr) {
    render_target_->flush();
  } else if (window_ != nullptr) {
    // The swap shows the back buffer, so a multisampled frame has to be resolved into it first.
    resolve_frame();
    SDL_GL_SwapWindow(window_);
  }
}

// Makes this device the one OpenGL draws to, and must come before drawing whenever another device
// or target may have been active. With a render target the work passes to it and the window's
// framebuffer stays unbound.
void OpenGLDeviceC::activate() {
  if (window_ == nullptr) {
    return;
  }
  // Releasing the context first, as WGL code does to force a rebind, would make EGL
  // flush and resolve the whole frame each time (about 20 us, and 5 ms of deferred
  // clearing at 1920 x 1080 on llvmpipe); binding the window's context is enough.
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    return;
  }
  // A frame drawn into a render target (korv render's ring of frames) stays there.
  if (render_target_ != nullptr) {
    render_target_->begin_draw();
    return;
  }
  // The window's framebuffer is not part of any attribute group: bind it back here
  // (or the multisampled frame drawn in its place).
  glBindFramebuffer(GL_FRAMEBUFFER, bind_frame());
  // OpenGL rejects a negative viewport size, so it is raised to 0. The call follows bind_frame,
  // which makes the frame at this same size.
  glViewport(0, 0, std::max(viewport_->get_width(), 0), std::max(viewport_->get_height(), 0));
  viewport_->apply();
}

void* OpenGLDeviceC::get_hwnd() { return window_; }

// Logs the driver's strings and shows them in a box. True only if the box was answered with OK; a
// headless run returns false after logging, as nobody could answer.
bool OpenGLDeviceC::show_info() {
  if (!make_context_current()) {
    return false;
  }
  auto gl_text = [](GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    // glGetString returns null on an error, and a std::string must not be built from null.
    return std::string(text != nullptr ? text : "");
  };
  std::string info = "VENDOR:\n" + gl_text(GL_VENDOR) + "\n\nRENDERER:\n" +
                     gl_text(GL_RENDERER) + "\n\nVERSION:\n" + gl_text(GL_VERSION) +
                     "\n\nEXTENSIONS:\n";
  // Starts at 0, so a context that rejects the query lists no extensions instead of looping on an
  // unset count.
  GLint extension_count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &extension_count);
  for (GLint i = 0; i < extension_count; ++i) {
    const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
    if (name != nullptr) {
      info += name;
      info += '\n';
    }
  }
  korv::debug_log(info.c_str());
  if (korv::is_headless()) {
    return false;
  }
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
  };
  const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, window_, "OpenGL Device Driver",
                               info.c_str(), 2, buttons, nullptr};
  int pressed = 0;
  // Escape gives 0 and closing the box without a button gives -1, so the test for 1 accepts OK
  // alone.
  return SDL_ShowMessageBox(&box, &pressed) == 0 && pressed == 1;
}

// Lists the modes of the window's display, or of display 0 when there is no window or SDL cannot
// tell. An SDL error gives a negative count, the loop does not run and the list stays empty.
std::vector<DisplayModeC> OpenGLDeviceC::list_display_modes() const {
  std::vector<DisplayModeC> modes;
  const int display = window_ != nullptr ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) == 0) {
      // Depth is counted in stored bytes, not in colour bits: a format with 24 colour bits in 4
      // bytes gives 4 * 8 = 32, and a 16-bit format gives 2 * 8 = 16. get_desktop_depth and
      // get_desktop_mode count the same way, so the values can be compared.
      modes.push_back({mode.w, mode.h, static_cast<std::int32_t>(SDL_BYTESPERPIXEL(mode.format)) * 8,
                       mode.refresh_rate, mode.format});
    }
  }
  return modes;
}

std::int32_t OpenGLDeviceC::get_desktop_depth() const {
  const int display = window_ != nullptr ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) {
    // Stands in for the desktop's depth when SDL cannot read the mode.
    return 32;
  }
  return static_cast<std::int32_t>(SDL_BYTESPERPIXEL(mode.format)) * 8;
}

DisplayModeC OpenGLDeviceC::get_desktop_mode() const {
  const int display = window_ != nullptr ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) {
    return {};
  }
  return {mode.w, mode.h, static_cast<std::int32_t>(SDL_BYTESPERPIXEL(mode.format)) * 8,
          mode.refresh_rate, mode.format};
}

// Needs a window. SDL's desktop full-screen flag contains the plain full-screen bit, so the single
// test below catches both kinds and leaves a window already in full screen where it is.
bool OpenGLDeviceC::cover_desktop() {
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  SDL_Rect bounds{};
  // The window is given the desktop's place and size itself first: with no window
  // manager to carry out the full-screen request, nobody else would.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0 &&
      SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
  }
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    korv::debug_logf("OpenGL device: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

// Lets plan_full_screen choose between refusing, changing the display mode and covering the
// desktop; a failed mode change also ends in covering. It sets no fields of the device, so callers
// record the new state themselves once it returns true.
bool OpenGLDeviceC::enter_fullscreen(std::int32_t width, std::int32_t height,
                                     std::int32_t bits_per_pixel, bool exact_record) {
  const std::vector<DisplayModeC> modes = list_display_modes();
  const FullScreenPlanC plan =
      plan_full_screen(modes, get_desktop_mode(), width, height, bits_per_pixel);
  if (plan.way == FullScreenWayC::refuse) {
    korv::show_error_box("Could not find proper display settigs for fullscreen display.",
                         "Error!");
    return false;
  }
  if (plan.way == FullScreenWayC::change_mode) {
    SDL_DisplayMode mode{};
    mode.format = plan.mode.format;
    mode.w = plan.mode.width;
    mode.h = plan.mode.height;
    // init_device asks for size and depth only; set_fullscreen passes the mode as listed.
    mode.refresh_rate = exact_record ? plan.mode.refresh_rate : 0;
    if (SDL_SetWindowDisplayMode(window_, &mode) == 0 &&
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) {
      return true;
    }
    // A display that lists modes it cannot switch to is covered as it is.
    korv::debug_logf("OpenGL device: cannot change to %d x %d (%s): covering the desktop\n",
                     mode.w, mode.h, SDL_GetError());
  }
  if (!cover_desktop()) {
    korv::show_error_box("Cannot change to requested fullscreen display mode.", "Error!");
    return false;
  }
  return true;
}

// Switches an existing window to full screen and remembers its type, layout, position and size for
// set_windowed.
bool OpenGLDeviceC::set_fullscreen(std::int32_t width, std::int32_t height,
                                   std::int32_t bits_per_pixel) {
  if (window_ == nullptr) {
    return false;
  }
  if (bits_per_pixel == 0) {
    bits_per_pixel = get_desktop_depth();
  }
  const u32 previous_type = window_type_;
  const Box2C previous_layout = viewport_->get_layout();
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  // Read before the switch, because full screen moves and resizes the window. The values stay in
  // locals until it succeeds, so a failed call leaves the saved state as it was.
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  if (!enter_fullscreen(width, height, bits_per_pixel, true)) {
    return false;
  }
  display_mode_changed_ = true;
  saved_layout_ = previous_layout;
  saved_window_type_ = previous_type;
  saved_x_ = x;
  saved_y_ = y;
  saved_width_ = w;
  saved_height_ = h;
  window_type_ = DEVICE_WINDOW_FULL_SCREEN;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  std::int32_t drawable_width = 0;
  std::int32_t drawable_height = 0;
  get_drawable_size(drawable_width, drawable_height);
  // set_size calls glViewport only if this device's context is current, hence the order.
  make_context_current();
  set_size(0, 0, drawable_width, drawable_height);
  return true;
}

// Goes back to the saved window type and geometry. Without a saved size the window keeps the one
// SDL gives it on leaving full screen.
bool OpenGLDeviceC::set_windowed() {
  if (window_ == nullptr) {
    return false;
  }
  if (display_mode_changed_) {
    SDL_SetWindowFullscreen(window_, 0);
    display_mode_changed_ = false;
  }
  window_type_ = saved_window_type_;
  if (saved_width_ > 0 && saved_height_ > 0) {
    // Size and position are set after full screen is left, so that they apply to the ordinary
    // window.
    SDL_SetWindowSize(window_, saved_width_, saved_height_);
    SDL_SetWindowPosition(window_, saved_x_, saved_y_);
    viewport_->set_viewport(0, 0, saved_width_, saved_height_);
    // set_size below works the layout out again from the reference layout, so this one lasts only
    // if there is no area to letterbox.
    viewport_->set_layout(saved_layout_);
  }
  SDL_ShowWindow(window_);
  std::int32_t drawable_width = 0;
  std::int32_t drawable_height = 0;
  get_drawable_size(drawable_width, drawable_height);
  make_context_current();
  set_size(0, 0, drawable_width, drawable_height);
  return true;
}

// Clears the buffers named in flags on whatever framebuffer is bound in the current context. With
// no known flag set, nothing is cleared.
void OpenGLDeviceC::clear_device(u32 flags, const ColorC& colour, float depth,
                                 std::int32_t stencil) {
  GLbitfield mask = 0;
  if ((flags & DEVICE_CLEAR_COLOUR) != 0) {
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if ((flags & DEVICE_CLEAR_DEPTH) != 0) {
    glClearDepth(depth);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if ((flags & DEVICE_CLEAR_STENCIL) != 0) {
    glClearStencil(stencil);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  const GLboolean scissor_was_on = glIsEnabled(GL_SCISSOR_TEST);
  // glClear is cut by the scissor rectangle, so the test is switched off to reach the whole
  // surface and switched back on only if it was on.
  glDisable(GL_SCISSOR_TEST);
  if (mask != 0) {
    glClear(mask);
  }
  if (scissor_was_on == GL_TRUE) {
    glEnable(GL_SCISSOR_TEST);
  }
}

void OpenGLDeviceC::begin_scene() {}

void OpenGLDeviceC::end_scene() {}

// Saves attributes and both matrices; each call needs a matching pop_state. Depth writes are
// turned on before the push, so the saved value is on and pop_state brings it back. Both methods
// leave the modelview matrix selected.
void OpenGLDeviceC::push_state() {
  glDepthMask(GL_TRUE);
  glPushAttrib(0xFFFFF);  // every attribute group
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

void OpenGLDeviceC::pop_state() {
  glDepthMask(GL_FALSE);
  // Restores the depth mask too, so the GL_FALSE above lasts only until this line.
  glPopAttrib();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Fits the reference layout into the window without distortion by widening the visible layout
// along the axis with room to spare. The margin is split evenly, so the reference stays centred.
void OpenGLDeviceC::set_size(std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height) {
  const Box2C& reference = viewport_->get_reference_layout();
  const double a = std::abs(static_cast<double>(reference.max.x) - reference.min.x);
  const double d = std::abs(static_cast<double>(reference.max.y) - reference.min.y);
  // A layout of no area or a window of no pixels has nothing to letterbox; the
  // viewport then reports zero scales.
  if (a > 0.0 && d > 0.0 && width > 0 && height > 0) {
    const double w = width;
    const double h = height;
    double visible_width = a;
    double visible_height = d;
    // Take a reference from (0, 0) to (900, 600). A 1600 x 800 window has ratios 1.78 and 1.33, so
    // the visible width is 1600 * 600 / 800 = 1200, ox is 150 and x runs from -150 to 1050. A 900
    // x 1200 window has ratios 1 and 2, so the visible height is 1200 * 900 / 900 = 1200, oy is
    // 300 and y runs from -300 to 900.
    if (w / a >= h / d) {
      visible_width = w * d / h;
    } else {
      visible_height = h * a / w;
    }
    const double ox = (visible_width - a) / 2.0;
    const double oy = (visible_height - d) / 2.0;
    // 0.0 - ox rather than -ox: no negative zero when there is no margin.
    const Vector2C low(static_cast<float>(0.0 - ox), static_cast<float>(0.0 - oy));
    const Vector2C high(static_cast<float>(visible_width - ox),
                        static_cast<float>(visible_height - oy));
    viewport_->set_layout(Box2C(low, high));
  }
  // With another context current, glViewport would change that one instead. activate sets the
  // viewport again before the next drawing.
  if (SDL_GL_GetCurrentContext() == context_ && context_ != nullptr) {
    glViewport(0, 0, std::max(width, 0), std::max(height, 0));
  }
  viewport_->set_viewport(x, y, width, height);
}

RenderBufferC* OpenGLDeviceC::create_buffer() { return new OpenGLBufferC(this); }

// Setting a buffer returns the target it replaces, null if the window was being drawn to. Setting
// null returns null, not the target that was in place.
RenderBufferC* OpenGLDeviceC::set_render_target(RenderBufferC* buffer) {
  if (buffer != nullptr) {
    RenderBufferC* previous = render_target_;
    render_target_ = buffer;
    buffer->begin_draw();
    return previous;
  }
  // Cleared before activate, which would otherwise start drawing into the old target again.
  render_target_ = nullptr;
  activate();
  return nullptr;
}

void* OpenGLDeviceC::get_dc() { return window_; }

void* OpenGLDeviceC::get_glrc() { return context_; }

// Quitting is only an event in SDL's queue: the window and device stay as they are until someone
// acts on it. The window id lets the event find its way back to this device.
void OpenGLDeviceC::post_quit() {
  SDL_Event quit{};
  quit.type = SDL_USEREVENT;
  quit.user.code = static_cast<Sint32>(DEVICE_QUIT_MESSAGE);
  quit.user.windowID = get_window_id();
  SDL_PushEvent(&quit);
}

// True means the event was for this window, not that something was done: an ordinary key press or
// the posted quit event also returns true.
bool OpenGLDeviceC::handle_event(const SDL_Event& event) {
  if (window_ == nullptr || event_window_id(event) != get_window_id()) {
    return false;
  }
  if (event.type == SDL_WINDOWEVENT) {
    if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
      // Closing only posts the quit event; the window is not destroyed here.
      post_quit();
    } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      std::int32_t width = 0;
      std::int32_t height = 0;
      get_drawable_size(width, height);
      SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
      SDL_GLContext previous_context = SDL_GL_GetCurrentContext();
      make_context_current();
      set_size(0, 0, width, height);
      // A resize can arrive while another device is drawing, so the context that was current is
      // put back. If none was, this device's context stays current.
      if (previous_context != nullptr && previous_context != context_) {
        SDL_GL_MakeCurrent(previous_window, previous_context);
      }
    }
  } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
    post_quit();
  }
  return true;
}

bool OpenGLDeviceC::dispatch_event(const SDL_Event& event) {
  const std::uint32_t id = event_window_id(event);
  SDL_Window* window = id != 0 ? SDL_GetWindowFromID(id) : nullptr;
  if (window == nullptr) {
    return false;
  }
  // A window that no device created has nothing stored under the key, so the pointer is null and
  // the event is reported as not handled.
  auto* device = static_cast<OpenGLDeviceC*>(SDL_GetWindowData(window, kDeviceDataKey));
  return device != nullptr && device->handle_event(event);
}

void OpenGLDeviceC::wait_for_frames() {
  if (make_context_current()) {
    glFinish();
  }
}

// Returns the framebuffer the window's frame is drawn into, and needs the context to be current. A
// frame of the viewport's size is used again; any other size makes a new one. Returning a
// framebuffer marks it as needing a resolve, because drawing is about to follow.
std::uint32_t OpenGLDeviceC::bind_frame() {
  const std::int32_t samples = get_samples();
  const std::int32_t width = viewport_->get_width();
  const std::int32_t height = viewport_->get_height();
  if (samples < 2 || width <= 0 || height <= 0) {
    release_frame();
    return 0;
  }
  if (frame_framebuffer_ != 0 && width == frame_width_ && height == frame_height_) {
    frame_unresolved_ = true;
    return frame_framebuffer_;
  }
  release_frame();
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // The request is cut to what the driver offers: 16 samples asked for with a limit of 8 gives 8.
  // A result below 2 is no multisampling, so the window's own framebuffer is used.
  const GLint used = std::min(samples, static_cast<std::int32_t>(max_samples));
  if (used < 2) {
    return 0;
  }
  // Drops errors left by earlier calls, so that the glGetError check below speaks for this
  // allocation alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenFramebuffers(1, &frame_framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, frame_framebuffer_);
  glGenRenderbuffers(1, &frame_colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, frame_colour_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, used, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame_colour_);
  glGenRenderbuffers(1, &frame_depth_stencil_);
  glBindRenderbuffer(GL_RENDERBUFFER, frame_depth_stencil_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, used, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            frame_depth_stencil_);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Both outcomes leave framebuffer 0 bound; activate binds whatever this method returns.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
    // A driver that cannot multisample still shows the production, with hard edges.
    korv::debug_logf("OpenGL device: no frame of %d samples (status 0x%x): drawing without\n",
                     used, status);
    release_frame();
    return 0;
  }
  korv::debug_logf("OpenGL device: drawing with %d samples per pixel at %d x %d\n", used, width,
                   height);
  frame_width_ = width;
  frame_height_ = height;
  frame_samples_ = used;
  frame_unresolved_ = true;
  return frame_framebuffer_;
}

// The framebuffer and its two renderbuffers are made together, so one test covers the three. The
// deletions act on the current context, which must be this device's.
void OpenGLDeviceC::release_frame() {
  if (frame_framebuffer_ != 0) {
    glDeleteFramebuffers(1, &frame_framebuffer_);
    glDeleteRenderbuffers(1, &frame_colour_);
    glDeleteRenderbuffers(1, &frame_depth_stencil_);
  }
  frame_framebuffer_ = frame_colour_ = frame_depth_stencil_ = 0;
  frame_width_ = frame_height_ = frame_samples_ = 0;
  frame_unresolved_ = false;
}

// Does nothing if there is no multisampled frame or it has not been bound for drawing since the
// last resolve, so capture_frame followed by present copies only once.
void OpenGLDeviceC::resolve_frame() {
  if (frame_framebuffer_ == 0 || !frame_unresolved_ || !make_context_current()) {
    return;
  }
  frame_unresolved_ = false;
  GLint read_framebuffer = 0;
  GLint draw_framebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A blit is cut by the scissor like any drawing; the resolve takes the whole frame.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  // OpenGL resolves samples only between rectangles of equal size, so both are the frame's own
  // size. Colour alone is copied; depth and stencil stay in the multisampled frame.
  glBlitFramebuffer(0, 0, frame_width_, frame_height_, 0, 0, frame_width_, frame_height_,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (scissor == GL_TRUE) {
    glEnable(GL_SCISSOR_TEST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_framebuffer));
}

// Needs width * height * 4 bytes at target, for example 8,294,400 for 1920 x 1080. A multisampled
// frame must be resolved beforehand, since only the window's back buffer is read.
void read_window_bgra(std::int32_t width, std::int32_t height, void* target) {
  GLint read_framebuffer = 0;
  GLint read_buffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The read buffer is a setting of each framebuffer, so it is asked for after framebuffer 0 is
  // bound and put back before the earlier one returns.
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glReadBuffer(GL_BACK);
  // Row length and skips set elsewhere would shift or spread the rows in target; the push lets
  // them be reset here and restored together afterwards.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, target);
  glPopClientAttrib();
  glReadBuffer(static_cast<GLenum>(read_buffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer));
}

// Fills frame with the window's picture as RGBA, top row first. On false, frame has not been
// touched.
bool OpenGLDeviceC::capture_frame(FrameImageC& frame) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  get_drawable_size(width, height);
  if (width <= 0 || height <= 0 || !make_context_current()) {
    return false;
  }
  resolve_frame();
  frame.width = width;
  frame.height = height;
  // The cast comes first so that the product is computed in std::size_t and not in 32 bits.
  frame.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  // The window's pixels are BGRA in memory; reading them as they are is a plain copy
  // for the driver, and the swap of red and blue is done below with the row flip.
  read_window_bgra(width, height, frame.rgba.data());
  // OpenGL's rows run bottom-up, image files' top-down: rows trade places and each
  // pixel turns from BGRA to RGBA on the way.
  const std::size_t row_pixels = static_cast<std::size_t>(width);
  auto to_rgba = [](std::uint8_t* to, const std::uint8_t* from) {
    const std::uint8_t b = from[0];
    const std::uint8_t g = from[1];
    const std::uint8_t r = from[2];
    const std::uint8_t a = from[3];
    to[0] = r;
    to[1] = g;
    to[2] = b;
    to[3] = a;
  };
  // Rows are swapped in place from the outside in. With a height of 3, rows 0 and 2 trade places,
  // then top and bottom both reach 1 and the middle row only has its channels reordered.
  for (std::int32_t top = 0, bottom = height - 1; top <= bottom; ++top, --bottom) {
    std::uint8_t* upper = frame.rgba.data() + static_cast<std::size_t>(top) * row_pixels * 4;
    std::uint8_t* lower = frame.rgba.data() + static_cast<std::size_t>(bottom) * row_pixels * 4;
    for (std::size_t x = 0; x < row_pixels; ++x) {
      // Holds the converted upper pixel, because the lower one overwrites it before it can be
      // written below.
      std::uint8_t held[4];
      to_rgba(held, upper + x * 4);
      if (upper != lower) {
        to_rgba(upper + x * 4, lower + x * 4);
      }
      std::copy(held, held + 4, lower + x * 4);
    }
  }
  return true;
}

void OpenGLDeviceC::get_drawable_size(std::int32_t& width, std::int32_t& height) const {
  get_window_drawable_size(window_, width, height);
}

std::uint32_t OpenGLDeviceC::get_window_id() const {
  return window_ != nullptr ? SDL_GetWindowID(window_) : 0;
}

// The release has to come before group_ changes, because destroy_window leaves the group the
// context was counted in. After a null group, get_device_group makes a new one when next called.
void OpenGLDeviceC::set_device_group(std::shared_ptr<OpenGLDeviceGroupC> group) {
  // The window's context belongs to the group it was made in.
  if (window_ != nullptr && group != group_) {
    release_device();
  }
  group_ = std::move(group);
}

// Creates the group on first use. get_samples does not go through here and reports 0 while there
// is no group.
OpenGLDeviceGroupC& OpenGLDeviceC::get_device_group() {
  if (!group_) {
    group_ = std::make_shared<OpenGLDeviceGroupC>();
  }
  return *group_;
}

void OpenGLDeviceC::attach_buffer(OpenGLBufferC* buffer) {
  // A buffer is listed once however often it attaches, so destroy_window releases it once.
  if (std::find(buffers_.begin(), buffers_.end(), buffer) == buffers_.end()) {
    buffers_.push_back(buffer);
  }
}

// A buffer that is not listed changes nothing in the list. If it was the render target, drawing
// falls back to the window, whose framebuffer is bound at the next activate.
void OpenGLDeviceC::detach_buffer(OpenGLBufferC* buffer) {
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
  if (render_target_ == buffer) {
    render_target_ = nullptr;
  }
}

// Looks at the code only, not at the window, so a quit from any device matches. post_quit stores
// the message as a signed value, and the cast turns it back for the comparison.
bool is_device_quit_event(const SDL_Event& event) {
  return event.type == SDL_USEREVENT &&
         static_cast<std::uint32_t>(event.user.code) == DEVICE_QUIT_MESSAGE;
}
