#include "wzr/text/scene_text.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
  // Sixteen bytes at a time up to the first CR, LF or NUL; the byte loop below then
  // settles which one it is.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  while (end + 16 <= limit) {
    __m128i chunk;
    std::memcpy(&chunk, data + end, 16);
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)),
                                      _mm_cmpeq_epi8(chunk, nul));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) {
      end += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      break;
    }
    end += 16;
  }
#endif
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
