#include "wzr/text/line_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The common form of scene files, "-12.3456": at most seven digits in all and no
// exponent. Its digits make a whole number below 2^24 and its scale a power of ten up to
// 10^10, both exact in a float, so one division rounds the way from_chars does. False,
// with nothing read, for anything else.
bool read_short_decimal(const char*& p, const char* last, float& out) {
  const char* q = p;
  const bool negative = q < last && *q == '-';
  if (negative) {
    ++q;
  }
  std::uint32_t digits = 0;
  int count = 0;
  int decimals = 0;
  bool point = false;
  for (; q < last; ++q) {
    if (*q >= '0' && *q <= '9') {
      if (++count > 7) {
        return false;
      }
      digits = digits * 10 + static_cast<std::uint32_t>(*q - '0');
      decimals += point ? 1 : 0;
    } else if (*q == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // "-", "." and exponents ("1e5", "2.5E-3") are from_chars' to settle.
  if (count == 0 || (q < last && (*q == 'e' || *q == 'E'))) {
    return false;
  }
  const float value = static_cast<float>(digits) / kPowersOfTen[decimals];
  out = negative ? -value : value;
  p = q;
  return true;
}

}  // namespace

LineScanC& LineScanC::read_float(float& out) {
  if (failed_) {
    return *this;
  }
  skip_space();
  const char* first = text_.data() + position_;
  const char* const last = text_.data() + text_.size();
  if (read_short_decimal(first, last, out)) {
    position_ = static_cast<std::size_t>(first - text_.data());
    ++converted_;
    return *this;
  }
  const char* number = first;
  // from_chars takes a minus sign but not a plus sign.
  if (number < last && *number == '+') {
    ++number;
    if (number < last && *number == '-') {
      failed_ = true;
      return *this;
    }
  }
  float value = 0.0f;
  const std::from_chars_result result = std::from_chars(number, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a float: the C library's answer (infinity or the
    // nearest denormal or zero) is what a scene file means.
    value = std::strtof(std::string(number, result.ptr).c_str(), nullptr);
  } else if (result.ec != std::errc()) {
    failed_ = true;
    return *this;
  }
  position_ = static_cast<std::size_t>(result.ptr - text_.data());
  out = value;
  ++converted_;
  return *this;
}

std::string_view first_word(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && is_line_space(line[start])) {
    ++start;
  }
  std::size_t end = start;
  while (end < line.size() && !is_line_space(line[end])) {
    ++end;
  }
  return line.substr(start, end - start);
}

std::string_view quoted_text(std::string_view line) {
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) {
    return {};
  }
  std::string_view rest = line.substr(open + 1);
  const std::size_t close = rest.find('"');
  if (close != std::string_view::npos) {
    rest = rest.substr(0, close);
  }
  return rest.substr(0, std::min(rest.size(), kMaxQuotedLength));
}
