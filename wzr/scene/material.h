// A material of an imported scene: animated ambient, diffuse and specular colours and
// opacity, shine, and the texture image as a document file handle. Scene items name
// materials by their index in the importer's material list.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"
#include "animation/math/color.h"
#include "wzr/tracks/float_track.h"
#include "wzr/tracks/point3_track.h"

class FileHandleC;

inline constexpr std::int32_t SCENE_TYPE_MATERIAL = 0x5000;

class MaterialC {
 public:
  MaterialC() = default;
  MaterialC(const MaterialC&) = delete;
  MaterialC& operator=(const MaterialC&) = delete;
  virtual ~MaterialC() = default;

  virtual std::int32_t get_type() const { return SCENE_TYPE_MATERIAL; }
  void set_opacity_track(std::unique_ptr<FloatTrackC> track) { opacity_track_ = std::move(track); }
  FloatTrackC* get_opacity_track() const { return opacity_track_.get(); }
  void set_diffuse_track(std::unique_ptr<Point3TrackC> track) { diffuse_track_ = std::move(track); }
  Point3TrackC* get_diffuse_track() const { return diffuse_track_.get(); }
  void set_ambient_track(std::unique_ptr<Point3TrackC> track) { ambient_track_ = std::move(track); }
  Point3TrackC* get_ambient_track() const { return ambient_track_.get(); }
  void set_specular_track(std::unique_ptr<Point3TrackC> track) {
    specular_track_ = std::move(track);
  }
  Point3TrackC* get_specular_track() const { return specular_track_.get(); }
  void set_shine(float shine) { shine_ = shine; }
  float get_shine() const { return shine_; }
  void set_third_factor(float factor) { third_factor_ = factor; }
  float get_third_factor() const { return third_factor_; }
  void set_texture(FileHandleC* texture) { texture_ = texture; }
  FileHandleC* get_texture() const { return texture_; }
  // Colours are stored as bytes (steps of 1/255); the texture as its file index.
  u32 save(ChunkSaverC* saver) const;
  u32 load(ChunkLoaderC* loader);
  // Colour tracks give the colours (alpha 1), the opacity track the opacity.
  void evaluate(std::int32_t time);

  bool has_colour_tracks() const {
    return ambient_track_ != nullptr || diffuse_track_ != nullptr || specular_track_ != nullptr;
  }
  // The material's fixed colours as the scene file writes them. Drawing takes colours
  // from the tracks alone, and the document does not store these: viewers use them.
  void set_file_colours(const ColorC& file_ambient, const ColorC& file_diffuse,
                        const ColorC& file_specular) {
    file_colours_ = {file_ambient, file_diffuse, file_specular};
    has_file_colours_ = true;
  }
  bool has_file_colours() const { return has_file_colours_; }
  // Ambient, diffuse, specular.
  const std::array<ColorC, 3>& get_file_colours() const { return file_colours_; }

  // The export's fixed transparency (0 opaque, 1 clear), kept beside the material like
  // the fixed colours.
  void set_file_transparency(float transparency) {
    file_transparency_ = transparency;
    has_file_transparency_ = true;
  }
  bool has_file_transparency() const { return has_file_transparency_; }
  float get_file_transparency() const { return file_transparency_; }

  void set_texture_path(std::string path) { texture_path_ = std::move(path); }
  const std::string& get_texture_path() const { return texture_path_; }
  // Current colours; drawing reads them after evaluate.
  ColorC ambient{1.0f, 1.0f, 1.0f, 1.0f};
  ColorC diffuse{1.0f, 1.0f, 1.0f, 1.0f};
  ColorC specular{1.0f, 1.0f, 1.0f, 1.0f};
  float opacity = 1.0f;

 private:
  std::string texture_path_;
  std::array<ColorC, 3> file_colours_;
  bool has_file_colours_ = false;
  float file_transparency_ = 0.0f;
  bool has_file_transparency_ = false;
  std::unique_ptr<FloatTrackC> opacity_track_;
  std::unique_ptr<Point3TrackC> ambient_track_;
  std::unique_ptr<Point3TrackC> diffuse_track_;
  std::unique_ptr<Point3TrackC> specular_track_;
  float shine_ = 1.0f;
  float third_factor_ = 1.0f;
  FileHandleC* texture_ = nullptr;
};
