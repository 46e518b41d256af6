/*
 * Builds framebuffers that a device draws into instead of its window, and gives their pixels back
 * as a bound texture or as bytes. init() has to succeed first; then begin_draw() binds the
 * framebuffer to draw into and marks it unresolved, and flush(), bind_texture() and read_pixels()
 * go through resolve(), which copies the samples at most once per begin_draw(). The objects live
 * in the device's context: release_buffer() deletes them there, while forget_device() only drops
 * their names.
 */
#include "gldevice/opengl_buffer.h"

#include <SDL.h>
#include "platform/opengl_functions.h"

#include <algorithm>

#include "gldevice/gl_error.h"
#include "gldevice/opengl_device.h"
#include "gldevice/opengl_viewport.h"
#include "platform/debug_log.h"

namespace {

constexpr u32 kNotReady = 1;
constexpr u32 kReady = 0;

// The class id stands in for a type check: opengl_device() relies on it for its static_cast.
bool is_opengl_device(DeviceObjectC* device) {
  return device != nullptr && device->get_class_id() == kOpenGLDeviceClassId;
}

}  // namespace

// device_ is still null here, so set_device() attaches the buffer to an OpenGL device at once and
// does nothing for null.
OpenGLBufferC::OpenGLBufferC(GraphicsDeviceC* device) : viewport_(new OpenGLViewportC()) {
  set_state_value(kNotReady);
  set_device(device);
}

// The objects go first, while the device can still make its context current. After forget_device()
// there is no device and both steps do nothing.
OpenGLBufferC::~OpenGLBufferC() {
  release_buffer();
  if (OpenGLDeviceC* device = opengl_device()) {
    device->detach_buffer(this);
  }
}

ModuleObjectC* OpenGLBufferC::create() { return new OpenGLBufferC(); }

ClassIdentifierC OpenGLBufferC::get_class_id() { return ClassIdentifierC(0, 10003); }

const char* OpenGLBufferC::get_class_name() { return "OpenGLBuffer"; }

// The viewport stays owned by this buffer; for another id the answer is null.
DeviceObjectC* OpenGLBufferC::query_interface(const SuperClassIdC& id) {
  return id == SuperClassIdC(SUPERCLASS_VIEWPORT) ? viewport_.get() : nullptr;
}

u32 OpenGLBufferC::save(ChunkSaverC* /*saver*/) { return 0; }

u32 OpenGLBufferC::load(ChunkLoaderC* /*loader*/) { return 0; }

OpenGLDeviceC* OpenGLBufferC::opengl_device() const {
  return is_opengl_device(device_) ? static_cast<OpenGLDeviceC*>(device_) : nullptr;
}

// Moving to another device loses the contents: the buffer is not ready until init() runs again on
// the new device. Setting the same device again keeps everything.
void OpenGLBufferC::set_device(GraphicsDeviceC* device) {
  if (device == device_) {
    return;
  }
  // The framebuffer lives in the old device's context.
  release_buffer();
  if (OpenGLDeviceC* old_device = opengl_device()) {
    old_device->detach_buffer(this);
  }
  device_ = device;
  if (OpenGLDeviceC* new_device = opengl_device()) {
    new_device->attach_buffer(this);
  }
}

// No OpenGL call is made here, since the names are no longer valid. Clearing device_ also keeps
// the destructor from calling detach_buffer() on a device that is gone.
void OpenGLBufferC::forget_device() {
  framebuffer_ = colour_renderbuffer_ = depth_stencil_ = texture_ = 0;
  multisample_framebuffer_ = multisample_colour_ = multisample_depth_stencil_ = 0;
  samples_ = 0;
  unresolved_ = false;
  set_state_value(kNotReady);
  device_ = nullptr;
}

// The state goes to not ready first and to ready only at the very end, so each early return leaves
// the buffer marked unusable. Calling it again replaces the old objects, for example for a new
// size.
bool OpenGLBufferC::init(std::int32_t flags, std::int32_t width, std::int32_t height) {
  set_state_value(kNotReady);
  OpenGLDeviceC* device = opengl_device();
  if (device == nullptr || device->get_glrc() == nullptr) {
    korv::debug_log("OpenGLBufferC::init() needs an OpenGL device with a window\n");
    return false;
  }
  release_buffer();
  device->activate();
  // activate() reports nothing here, so the current context is compared: the objects below must
  // not be made in another one.
  if (SDL_GL_GetCurrentContext() != device->get_glrc()) {
    return false;
  }
  // Framebuffer objects are core from OpenGL 3.0 on; before that the extension has to offer them.
  if (korv::gl_version() < 30 && !korv::gl_has_extension("GL_ARB_framebuffer_object")) {
    korv::debug_log("OpenGLBufferC::init() framebuffer objects are not supported\n");
    return false;
  }
  GLint max_renderbuffer = 0;
  GLint max_texture = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_renderbuffer);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
  // A texture buffer pairs a colour texture with a depth renderbuffer of the same size, so both
  // limits count. With 16384 for renderbuffers and 8192 for textures, the limit is 8192.
  const GLint limit = flags == RENDER_BUFFER_TEXTURE ? std::min(max_renderbuffer, max_texture)
                                                     : max_renderbuffer;
  if (width <= 0 || height <= 0 || width > limit || height > limit) {
    korv::debug_logf("OpenGLBufferC::init() size %d x %d is not possible (limit %d)\n", width,
                     height, limit);
    return false;
  }

  GLint previous_texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
  // A buffer made during a frame leaves the frame's framebuffer bound (the device's
  // multisampled one, when it has one), not the window's.
  GLint previous_framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_framebuffer);
  // Errors left by earlier calls are emptied out, so that the one read after the setup belongs to
  // this buffer.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (flags == RENDER_BUFFER_TEXTURE) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The null pointer reserves the storage without uploading pixels; the contents are undefined
    // until something is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  } else {
    glGenRenderbuffers(1, &colour_renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              colour_renderbuffer_);
  }
  glGenRenderbuffers(1, &depth_stencil_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_stencil_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            depth_stencil_);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The status is that of the framebuffer bound now, so it is read before the previous one is
  // bound again.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  const GLenum error = glGetError();
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_framebuffer));
  if (status != GL_FRAMEBUFFER_COMPLETE || error != GL_NO_ERROR) {
    korv::debug_logf("OpenGLBufferC::init() framebuffer not usable (status 0x%x, error 0x%x)\n",
                     status, error);
    // Deletes whatever was made before the failure and clears the names.
    release_buffer();
    return false;
  }
  // A buffer the driver cannot multisample still draws, with hard edges.
  if (const std::int32_t samples = device->get_samples(); samples > 1 &&
      !make_multisampled(samples, width, height)) {
    korv::debug_logf("OpenGLBufferC::init() %d samples are not possible: drawing without\n",
                     samples);
  }
  // make_multisampled() leaves framebuffer 0 bound when it gets as far as making one, so the
  // caller's is bound again here.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_framebuffer));
  // The viewport also keeps the buffer's size: begin_draw(), resolve() and read_pixels() take
  // width and height from it, not from members of their own.
  viewport_->set_viewport(0, 0, width, height);
  korv::log_gl_error("OpenGLBufferC::init() [done]");
  flags_ = flags;
  set_state_value(kReady);
  return true;
}

// The request is cut to what the driver offers: 16 samples with a maximum of 8 become 8, and fewer
// than 2 give false before anything is made. On success samples_ holds the reduced number.
bool OpenGLBufferC::make_multisampled(std::int32_t samples, std::int32_t width,
                                      std::int32_t height) {
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  samples = std::min(samples, static_cast<std::int32_t>(max_samples));
  if (samples < 2) {
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenFramebuffers(1, &multisample_framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, multisample_framebuffer_);
  glGenRenderbuffers(1, &multisample_colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, multisample_colour_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            multisample_colour_);
  glGenRenderbuffers(1, &multisample_depth_stencil_);
  glBindRenderbuffer(GL_RENDERBUFFER, multisample_depth_stencil_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            multisample_depth_stencil_);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  const GLenum error = glGetError();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE || error != GL_NO_ERROR) {
    glDeleteFramebuffers(1, &multisample_framebuffer_);
    glDeleteRenderbuffers(1, &multisample_colour_);
    glDeleteRenderbuffers(1, &multisample_depth_stencil_);
    // Zero names make begin_draw() choose the single-sampled framebuffer and turn resolve() into a
    // no-op.
    multisample_framebuffer_ = multisample_colour_ = multisample_depth_stencil_ = 0;
    return false;
  }
  samples_ = samples;
  return true;
}

// Does nothing unless begin_draw() ran since the last resolve, so callers may call it freely. The
// context must be current already.
void OpenGLBufferC::resolve() {
  if (!unresolved_ || multisample_framebuffer_ == 0 || framebuffer_ == 0) {
    return;
  }
  unresolved_ = false;
  // Reading and drawing can be bound to different framebuffers, so both are saved and put back one
  // by one; a resolve in the middle of a frame then leaves the drawing target as it was.
  GLint read_framebuffer = 0;
  GLint draw_framebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample_framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  // The blit is clipped by the scissor test like any drawing; a resolve takes it all.
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  const GLint width = viewport_->get_width();
  const GLint height = viewport_->get_height();
  // Both rectangles are equal because a multisampled blit cannot scale, and GL_NEAREST is the only
  // filter allowed once depth or stencil is copied.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height,
                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                    GL_NEAREST);
  if (scissor == GL_TRUE) {
    glEnable(GL_SCISSOR_TEST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_framebuffer));
  korv::log_gl_error("OpenGLBufferC::resolve()");
}

// False when init() has not succeeded or the context cannot be made current; nothing is bound
// then.
bool OpenGLBufferC::begin_draw() {
  OpenGLDeviceC* device = opengl_device();
  if (framebuffer_ == 0 || device == nullptr || !device->make_context_current()) {
    return false;
  }
  // The texture drawn into must not be bound for reading at the same time.
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindTexture(GL_TEXTURE_1D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER,
                    multisample_framebuffer_ != 0 ? multisample_framebuffer_ : framebuffer_);
  // Only this line sets the mark. Drawing that goes on after a flush() needs another begin_draw(),
  // or the later samples are not resolved.
  unresolved_ = multisample_framebuffer_ != 0;
  glViewport(0, 0, viewport_->get_width(), viewport_->get_height());
  viewport_->apply();
  return true;
}

// glFlush hands the commands to the driver without waiting for them to finish.
void OpenGLBufferC::flush() {
  if (framebuffer_ == 0) {
    return;
  }
  resolve();
  glFlush();
}

// A buffer without a texture (flags 0) returns early and leaves the texture bound before in place.
void OpenGLBufferC::bind_texture(DeviceObjectC* device, std::int32_t /*extra*/) {
  if (!is_opengl_device(device) || texture_ == 0) {
    return;
  }
  // The texture is the colour attachment of the single-sampled framebuffer, so it shows the latest
  // drawing only after the resolve.
  resolve();
  korv::log_gl_error("OpenGLBufferC::bind_texture [has tex ID]");
  glBindTexture(GL_TEXTURE_2D, texture_);
  korv::log_gl_error("OpenGLBufferC::bind_texture [bind]");
  // The environment mode belongs to the texture unit, not to the texture, so setting it once in
  // init() would not be enough.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// The caller provides width x height elements: 3 bytes each for RGB, 4 for RGBA, 1 for alpha or
// stencil, and a float for depth. Rows come bottom-up, as OpenGL stores them. An unknown kind
// leaves destination untouched.
void OpenGLBufferC::read_pixels(std::int32_t kind, void* destination) {
  OpenGLDeviceC* device = opengl_device();
  if (framebuffer_ == 0 || destination == nullptr || device == nullptr) {
    return;
  }
  if (SDL_GL_GetCurrentContext() != device->get_glrc() && !device->make_context_current()) {
    return;
  }
  // glReadPixels cannot read a multisampled framebuffer, so the samples are resolved first and the
  // single-sampled one is read.
  resolve();
  GLenum format = 0;
  GLenum type = GL_UNSIGNED_BYTE;
  switch (kind) {
    case READ_PIXELS_RGB:
      format = GL_RGB;
      break;
    case READ_PIXELS_RGBA:
      format = GL_RGBA;
      break;
    case READ_PIXELS_ALPHA:
      format = GL_ALPHA;
      break;
    case READ_PIXELS_DEPTH:
      format = GL_DEPTH_COMPONENT;
      type = GL_FLOAT;
      break;
    case READ_PIXELS_STENCIL:
      format = GL_STENCIL_INDEX;
      break;
    default:
      return;
  }
  GLint read_framebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  GLint read_buffer = 0;
  // The read buffer is a setting of the bound framebuffer, so it is saved after the bind and
  // restored before the old framebuffer returns.
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  // Rows are packed without padding: an RGB row of 5 pixels takes 15 bytes, where an alignment of
  // 4 would make it 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, viewport_->get_width(), viewport_->get_height(), format, type,
               destination);
  glPopClientAttrib();
  glReadBuffer(static_cast<GLenum>(read_buffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer));
}

// Without objects the context is not switched at all. The names are cleared in either case, so a
// second call has nothing to delete.
void OpenGLBufferC::release_buffer() {
  const bool has_objects = framebuffer_ != 0 || texture_ != 0 || colour_renderbuffer_ != 0 ||
                           depth_stencil_ != 0 || multisample_framebuffer_ != 0;
  OpenGLDeviceC* device = opengl_device();
  if (has_objects && device != nullptr && device->make_context_current()) {
    if (framebuffer_ != 0) {
      glDeleteFramebuffers(1, &framebuffer_);
    }
    if (colour_renderbuffer_ != 0) {
      glDeleteRenderbuffers(1, &colour_renderbuffer_);
    }
    if (depth_stencil_ != 0) {
      glDeleteRenderbuffers(1, &depth_stencil_);
    }
    if (texture_ != 0) {
      glDeleteTextures(1, &texture_);
    }
    // The two multisampled renderbuffers exist only together with their framebuffer, so its name
    // stands for all three.
    if (multisample_framebuffer_ != 0) {
      glDeleteFramebuffers(1, &multisample_framebuffer_);
      glDeleteRenderbuffers(1, &multisample_colour_);
      glDeleteRenderbuffers(1, &multisample_depth_stencil_);
    }
  }
  framebuffer_ = colour_renderbuffer_ = depth_stencil_ = texture_ = 0;
  multisample_framebuffer_ = multisample_colour_ = multisample_depth_stencil_ = 0;
  samples_ = 0;
  unresolved_ = false;
  set_state_value(kNotReady);
}
