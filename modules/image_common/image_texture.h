// One OpenGL texture made from a decoded picture, with mipmaps, its bottom row at
// t = 0 as OpenGL and scene files count texture coordinates. It remembers the
// context it was made in and deletes the texture only while that context is current
// (an importer may outlive its device; the texture then goes with the context).
#pragma once

#include <cstdint>

struct DecodedImageC;

// The sampling every bind with mode 40 sets: linear, trilinear mipmaps, repeat.
inline constexpr std::int32_t IMAGE_BIND_DEFAULT_SAMPLING = 40;

class ImageTextureC {
 public:
  enum class Fit { fits, no_context, too_large };
  // Whether a picture of width x height can be made a texture in the current context;
  // largest is then the context's largest texture side.
  static Fit fit(std::uint32_t width, std::uint32_t height, std::uint32_t& largest);
  // A side limit below the context's own (0: none), so that tests can refuse a
  // picture without making a huge one.
  static void set_side_limit(std::uint32_t side);

  ImageTextureC() = default;
  ImageTextureC(const ImageTextureC&) = delete;
  ImageTextureC& operator=(const ImageTextureC&) = delete;
  ~ImageTextureC() { release(); }

  // Makes the texture in the current context (replacing an older one). False without
  // a context, or when the picture is larger than the context's textures may be.
  bool upload(const DecodedImageC& image);
  // Binds the texture (0 when there is none) as GL_TEXTURE_2D; mode 40 sets the
  // default sampling.
  void bind(std::int32_t mode) const;
  void release();
  bool made() const { return texture_ != 0; }
  // Made, and in the context that is current (not in one since lost or replaced).
  bool made_in_current_context() const;
  std::uint32_t name() const { return texture_; }

 private:
  std::uint32_t texture_ = 0;
  void* context_ = nullptr;
};
