/*
 * Uploads a decoded picture as a mipmapped OpenGL texture and ties it to the context that was
 * current at the time. An upload first drops the old texture, then checks the picture, and only
 * then creates the new one, restoring the binding and unpack settings it changed. The name and the
 * context are set together at the end and cleared together; deletion and the validity check both
 * compare that context with the current one.
 */
#include "modules/image_common/image_texture.h"

#include <SDL.h>
#include "platform/opengl_functions.h"

#include <algorithm>
#include <atomic>

#include "modules/image_common/decoded_image.h"

namespace {

// glGenerateMipmap is core since OpenGL 3.0; the extension offers it on older contexts.
bool has_generate_mipmap() {
  return korv::gl_version() >= 30 || korv::gl_has_extension("GL_ARB_framebuffer_object");
}

void set_default_sampling() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

std::atomic<std::uint32_t> side_limit{0};

}  // namespace

ImageTextureC::Fit ImageTextureC::fit(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t& largest) {
  largest = 0;
  if (SDL_GL_GetCurrentContext() == nullptr) {
    return Fit::no_context;
  }
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  largest = static_cast<std::uint32_t>(std::max<GLint>(max_size, 0));
  // The limit can only lower the context's own: with 16384 from the context and a limit of 64, a
  // 100 x 50 picture is too large.
  if (const std::uint32_t limit = side_limit.load(); limit != 0 && limit < largest) {
    largest = limit;
  }
  return width > largest || height > largest ? Fit::too_large : Fit::fits;
}

void ImageTextureC::set_side_limit(std::uint32_t side) { side_limit.store(side); }

bool ImageTextureC::made_in_current_context() const {
  return texture_ != 0 && context_ != nullptr && SDL_GL_GetCurrentContext() == context_;
}

bool ImageTextureC::upload(const DecodedImageC& image) {
  release();
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  std::uint32_t largest = 0;
  if (image.pixels.empty() || (image.channels != 3 && image.channels != 4) ||
      fit(image.width, image.height, largest) != Fit::fits) {
    return false;
  }
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  // Leftover skip settings would shift where each row is read from; the push lets the caller's
  // values come back afterwards.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  set_default_sampling();
  const bool generate = has_generate_mipmap();
  // Here the driver builds the mipmaps whenever level 0 changes, so this must be set before the
  // pixels arrive.
  if (!generate) {
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  }
  const GLenum format = image.channels == 4 ? GL_RGBA : GL_RGB;
  const auto width = static_cast<GLsizei>(image.width);
  const auto height = static_cast<GLsizei>(image.height);
  glTexImage2D(GL_TEXTURE_2D, 0, image.channels == 4 ? GL_RGBA8 : GL_RGB8, width, height, 0,
               format, GL_UNSIGNED_BYTE, nullptr);
  // Rows are kept top first; OpenGL's t = 0 (and a scene's v = 0) is the bottom row.
  for (GLsizei y = 0; y < height; ++y) {
    // With a height of 4, picture row 0 goes to texture row 3 and picture row 3 to texture row 0.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height - 1 - y, width, 1, format, GL_UNSIGNED_BYTE,
                    image.pixels.data() + image.row_bytes() * static_cast<std::size_t>(y));
  }
  if (generate) {
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  texture_ = texture;
  context_ = context;
  return true;
}

void ImageTextureC::bind(std::int32_t mode) const {
  glBindTexture(GL_TEXTURE_2D, texture_);
  if (texture_ != 0 && mode == IMAGE_BIND_DEFAULT_SAMPLING) {
    set_default_sampling();
  }
}

// In another context the same number could name a different texture, so there it is forgotten
// without a delete.
void ImageTextureC::release() {
  if (texture_ != 0 && context_ != nullptr && SDL_GL_GetCurrentContext() == context_) {
    const GLuint texture = texture_;
    glDeleteTextures(1, &texture);
  }
  texture_ = 0;
  context_ = nullptr;
}
