#include "wzr/text/scene_text.h"

#include <algorithm>

std::string_view SceneTextC::next_line() {
  if (at_end()) {
    return {};
  }
  const char* const data = bytes_.data();
  const std::size_t size = bytes_.size();
  const std::size_t start = position_;
  const std::size_t limit = std::min(size, start + kMaxLineLength);
  std::size_t end = start;
  std::size_t text_end = limit;
  bool text_cut = false;
  while (end < limit) {
    const unsigned char c = static_cast<unsigned char>(data[end]);
    if (c <= '\r') {
      if (c == '\r' || c == '\n') {
        break;
      }
      if (c == 0 && !text_cut) {
        text_end = end;
        text_cut = true;
      }
    }
    ++end;
  }
  if (!text_cut) {
    text_end = end;
  }
  // A line of exactly the longest length keeps its own end rather than leaving an
  // empty line behind.
  std::size_t next = end;
  if (next < size && (data[next] == '\r' || data[next] == '\n')) {
    if (data[next] == '\r' && next + 1 < size && data[next + 1] == '\n') {
      next += 2;
    } else {
      next += 1;
    }
  }
  position_ = next;
  ++line_number_;
  return bytes_.substr(start, text_end - start);
}
