// Decoded pictures waiting for their texture. An importer decodes its file when it
// loads it (to know that it decodes and what it holds) and again only when a texture
// must be made; between the two the pixels are kept here, up to a budget over every
// picture of the module, the oldest let go first. So a document of many large
// pictures never holds all of them decoded, with or without a graphics device.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "modules/image_common/decoded_image.h"

class KeptPixelsC {
 public:
  // What the module's importers share.
  static KeptPixelsC& shared();
  // Lets owner's pixels go from the shared pixels, if those still exist (a picture may
  // outlive them while the module unloads).
  static void forget(const void* owner);

  KeptPixelsC() = default;
  KeptPixelsC(const KeptPixelsC&) = delete;
  KeptPixelsC& operator=(const KeptPixelsC&) = delete;
  ~KeptPixelsC();

  // Keeps pixels for owner, in place of what it had; then lets the oldest other
  // owners' pixels go while the total is over the budget.
  void keep(const void* owner, std::shared_ptr<const DecodedImageC> pixels);
  // The owner's pixels, or null when none are kept.
  std::shared_ptr<const DecodedImageC> find(const void* owner);
  void drop(const void* owner);

  std::size_t kept_bytes();
  std::size_t budget();
  void set_budget(std::size_t bytes);

 private:
  struct KeptS {
    const void* owner;
    std::shared_ptr<const DecodedImageC> pixels;
  };

  void let_go_over_budget();

  std::mutex mutex_;
  std::list<KeptS> kept_;  // oldest first
  std::unordered_map<const void*, std::list<KeptS>::iterator> index_;
  std::size_t bytes_ = 0;
  std::size_t budget_ = std::size_t{512} << 20;
};
