#include "wzr/text/line_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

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
