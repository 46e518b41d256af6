/*
 * Keeps one shared context alive by a user count: enter creates it or makes it current, and leave
 * deletes it at zero.
 */
#include "gldevice/opengl_device_group.h"

#include <SDL.h>

#include "platform/debug_log.h"
#include "platform/dynamic_library.h"

bool OpenGLDeviceGroupC::enter(SDL_Window* window) {
  if (shared_context_ == nullptr) {
    // SDL keeps this attribute between calls; left at 1, the new context would share with
    // whichever was current.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    shared_context_ = SDL_GL_CreateContext(window);
    if (shared_context_ == nullptr) {
      korv::debug_log("m_rMainGLRC wglCreateContext failed.");
      korv::debug_logf(" (%s)\n", SDL_GetError());
      return false;
    }
    korv::keep_gl_drivers_loaded();
  } else if (SDL_GL_MakeCurrent(window, shared_context_) != 0) {
    korv::debug_log("wglMakeCurrent failed");
    korv::debug_logf(" (%s)\n", SDL_GetError());
    return false;
  }
  return true;
}

void OpenGLDeviceGroupC::leave(bool user) {
  if (user && users_ > 0) {
    --users_;
  }
  // Tested even when user is false, so a context without users still goes.
  if (users_ == 0 && shared_context_ != nullptr) {
    SDL_GL_DeleteContext(shared_context_);
    shared_context_ = nullptr;
  }
}
