/*
 * Holds decoded pixels per owner in a list ordered by when they were kept, with a map from owner
 * to list entry and a running byte total. The three must change together under the mutex, or
 * trimming would count wrongly or leave dangling entries.
 */
#include "modules/image_common/kept_pixels.h"

#include <iterator>

namespace {

// Set once the shared pixels are destroyed; plain data, so it outlasts them.
bool shared_gone = false;

}  // namespace

KeptPixelsC& KeptPixelsC::shared() {
  static KeptPixelsC pixels;
  return pixels;
}

KeptPixelsC::~KeptPixelsC() {
  // Other instances may come and go without marking the shared one as gone.
  if (this == &shared()) {
    shared_gone = true;
  }
}

void KeptPixelsC::forget(const void* owner) {
  if (!shared_gone) {
    shared().drop(owner);
  }
}

// Call with the mutex held. The newest entry stays even when it alone is over the budget. With a
// budget of 100 and 60, 30 and 50 bytes kept, only the 60 goes.
void KeptPixelsC::let_go_over_budget() {
  while (bytes_ > budget_ && kept_.size() > 1) {
    bytes_ -= kept_.front().pixels->pixels.size();
    index_.erase(kept_.front().owner);
    kept_.pop_front();
  }
}

void KeptPixelsC::keep(const void* owner, std::shared_ptr<const DecodedImageC> pixels) {
  // drop locks the mutex itself, so it must run before the lock below. Null pixels just clear the
  // owner's entry.
  drop(owner);
  if (pixels == nullptr) {
    return;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  bytes_ += pixels->pixels.size();
  kept_.push_back({owner, std::move(pixels)});
  index_[owner] = std::prev(kept_.end());
  let_go_over_budget();
}

// A lookup does not move the entry, so age counts from keep and not from last use.
std::shared_ptr<const DecodedImageC> KeptPixelsC::find(const void* owner) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = index_.find(owner);
  return found != index_.end() ? found->second->pixels : nullptr;
}

void KeptPixelsC::drop(const void* owner) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = index_.find(owner);
  if (found != index_.end()) {
    bytes_ -= found->second->pixels->pixels.size();
    kept_.erase(found->second);
    index_.erase(found);
  }
}

std::size_t KeptPixelsC::kept_bytes() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

std::size_t KeptPixelsC::budget() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return budget_;
}

void KeptPixelsC::set_budget(std::size_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  budget_ = bytes;
  let_go_over_budget();
}
