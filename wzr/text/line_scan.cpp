#include "wzr/text/line_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

void LineScanC::skip_space() {
  while (position_ < text_.size() && is_line_space(text_[position_])) {
    ++position_;
  }
}

LineScanC& LineScanC::skip_word() {
  if (failed_) {
    return *this;
  }
  skip_space();
  const std::size_t start = position_;
  while (position_ < text_.size() && !is_line_space(text_[position_])) {
    ++position_;
  }
  failed_ = position_ == start;
  return *this;
}

bool LineScanC::scan_int(std::int32_t& out) {
  skip_space();
  std::size_t p = position_;
  bool negative = false;
  if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) {
    negative = text_[p] == '-';
    ++p;
  }
  const std::size_t digits = p;
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
    // Values beyond 32 bits saturate rather than wrap.
    if (value < kLimit) {
      value = value * 10 + (text_[p] - '0');
    }
    ++p;
  }
  if (p == digits) {
    return false;
  }
  position_ = p;
  if (negative) {
    value = -value;
  }
  if (value > std::numeric_limits<std::int32_t>::max()) {
    value = std::numeric_limits<std::int32_t>::max();
  } else if (value < std::numeric_limits<std::int32_t>::min()) {
    value = std::numeric_limits<std::int32_t>::min();
  }
  out = static_cast<std::int32_t>(value);
  return true;
}

LineScanC& LineScanC::skip_int() {
  if (!failed_) {
    std::int32_t ignored = 0;
    failed_ = !scan_int(ignored);
  }
  return *this;
}

LineScanC& LineScanC::read_int(std::int32_t& out) {
  if (!failed_) {
    failed_ = !scan_int(out);
    if (!failed_) {
      ++converted_;
    }
  }
  return *this;
}

LineScanC& LineScanC::read_float(float& out) {
  if (failed_) {
    return *this;
  }
  skip_space();
  const char* first = text_.data() + position_;
  const char* const last = text_.data() + text_.size();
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
