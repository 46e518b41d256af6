/*
 * Stores a scene material as chunks, restores it and evaluates its tracks. Colours go through a
 * byte form that loses precision, while opacity, shine and the third factor stay floats. The
 * texture is written as a file index and comes back through a patch registered with the loader.
 * Evaluation overwrites the public colours and opacity from the tracks that exist.
 */
#include "wzr/scene/material.h"

#include <cmath>

#include "animation/files/file_handle.h"
#include "wzr/scene_records.h"

using namespace wzr;

namespace {

// The component times 255, truncated, low 8 bits kept. Values outside the integer
// range convert as the processor does it (to the lowest integer, whose low byte is 0).
std::uint8_t colour_byte(float component) {
  // 0.5 gives 127.5 and is stored as 127. Values outside 0 to 1 wrap instead of clamping: 1.2
  // gives 306, stored as 50.
  const float scaled = component * 255.0f;
  // Written as a negated comparison so that NaN, which fails every comparison, also returns 0 and
  // never reaches the integer cast.
  if (!(std::fabs(scaled) < 2147483648.0f)) {
    return 0;
  }
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(scaled) & 0xFF);
}

u32 write_colour_bytes(ChunkSaverC* saver, const ColorC& c) {
  const std::uint8_t bytes[4] = {colour_byte(c.r), colour_byte(c.g), colour_byte(c.b),
                                 colour_byte(c.a)};
  return saver->write(bytes, 4);
}

// On a failed read c keeps its earlier value.
u32 read_colour_bytes(ChunkLoaderC* loader, ColorC& c) {
  std::uint8_t bytes[4] = {};
  const u32 status = loader->read(bytes, 4);
  if (status == CHUNK_OK) {
    c = ColorC(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
  }
  return status;
}

}  // namespace

u32 MaterialC::save(ChunkSaverC* saver) const {
  saver->begin_chunk(0x1001, 2);
  write_colour_bytes(saver, ambient);
  write_colour_bytes(saver, diffuse);
  write_colour_bytes(saver, specular);
  write_f32(saver, opacity);
  write_f32(saver, shine_);
  write_f32(saver, third_factor_);
  // -1 marks a material without a texture; load registers no patch for it.
  write_i32(saver, texture_ != nullptr ? texture_->get_file_index() : -1);
  u32 status = saver->end_chunk();
  // The track chunks start with diffuse, then ambient, whereas the record above starts with
  // ambient. The ids in load follow the same pairing.
  save_track_chunk(saver, 0x2000, 2, diffuse_track_);
  save_track_chunk(saver, 0x2001, 2, ambient_track_);
  save_track_chunk(saver, 0x2002, 2, specular_track_);
  save_track_chunk(saver, 0x2003, 2, opacity_track_);
  return status == CHUNK_OK ? saver->get_status() : status;
}

u32 MaterialC::load(ChunkLoaderC* loader) {
  return load_chunks(loader, [&](u32 id, u32 version) -> u32 {
    if (version != 2) {
      return CHUNK_OK;
    }
    switch (id) {
      case 0x1001: {
        read_colour_bytes(loader, ambient);
        read_colour_bytes(loader, diffuse);
        read_colour_bytes(loader, specular);
        read_f32(loader, opacity);
        read_f32(loader, shine_);
        read_f32(loader, third_factor_);
        std::int32_t index = -1;
        const u32 status = read_i32(loader, index);
        if (status == CHUNK_OK && index != -1) {
          // The loader receives the address of texture_, so the material must stay where it is
          // until the handle is filled in.
          loader->add_file_handle_patch(&texture_, static_cast<u32>(index));
        }
        return status;
      }
      case 0x2000:
        return load_track_chunk(loader, diffuse_track_);
      case 0x2001:
        return load_track_chunk(loader, ambient_track_);
      case 0x2002:
        return load_track_chunk(loader, specular_track_);
      case 0x2003:
        return load_track_chunk(loader, opacity_track_);
      default:
        return CHUNK_OK;
    }
  });
}

void MaterialC::evaluate(std::int32_t time) {
  auto colour_of = [time](const Point3TrackC& track) {
    const Vector3C v = track.evaluate(time);
    // Tracks carry three components, so alpha is fixed at 1; transparency is animated separately
    // through opacity.
    return ColorC(v.x, v.y, v.z, 1.0f);
  };
  if (ambient_track_ != nullptr) {
    ambient = colour_of(*ambient_track_);
  }
  if (diffuse_track_ != nullptr) {
    diffuse = colour_of(*diffuse_track_);
  }
  if (specular_track_ != nullptr) {
    specular = colour_of(*specular_track_);
  }
  if (opacity_track_ != nullptr) {
    opacity = opacity_track_->evaluate(time);
  }
}
