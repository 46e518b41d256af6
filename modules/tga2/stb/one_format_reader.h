// stb_image narrowed to one format at a time. Each format is compiled with only its own
// reader, so a file is never taken for a format it does not claim to be, and a refusal
// gives that format's own reason (a reader that tries every format reports the reason
// of the last one it tried: a BMP it refused read "not GIF").
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct OneFormatPixelsC {
  struct FreeC {
    void (*free)(unsigned char*);
    void operator()(unsigned char* pixels) const { free(pixels); }
  };
  std::unique_ptr<unsigned char, FreeC> pixels{nullptr, FreeC{nullptr}};
  int width = 0;
  int height = 0;
};

struct OneFormatReaderC {
  // The header's width and height as the format stores them (a BMP's height is
  // negative for rows stored from the top) and the channels it holds; false with
  // the format's reason when the header does not read.
  bool (*info)(std::span<const std::uint8_t> bytes, std::int64_t& width, std::int64_t& height,
               int& channels, std::string& reason);
  // Pixels from the top, `channels` a pixel; null pixels with the reason on failure.
  OneFormatPixelsC (*load)(std::span<const std::uint8_t> bytes, int channels,
                           std::string& reason);
};

extern const OneFormatReaderC kStbBmpReader;
extern const OneFormatReaderC kStbTgaReader;
