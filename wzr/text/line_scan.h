// Reads the fields of one scene file line the way the format's line forms describe
// them ("%*s %d %f %f"): a word to skip, integers, decimal numbers. The first field
// that does not convert stops the scan; later reads leave their targets unchanged, and
// converted() tells how many values were stored.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

class LineScanC {
 public:
  explicit LineScanC(std::string_view text) : text_(text) {}

  LineScanC& skip_word();
  LineScanC& skip_int();
  LineScanC& read_int(std::int32_t& out);
  LineScanC& read_float(float& out);

  int converted() const { return converted_; }
  bool failed() const { return failed_; }

 private:
  void skip_space();
  bool scan_int(std::int32_t& out);

  std::string_view text_;
  std::size_t position_ = 0;
  int converted_ = 0;
  bool failed_ = false;
};

// White space as the C library's isspace sees it in the C locale.
inline bool is_line_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first whitespace-delimited word of a line (empty when there is none).
std::string_view first_word(std::string_view line);
// Equal texts when ASCII letters are compared without their case (node kinds,
// attribute types and names).
inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) {
      return false;
    }
  }
  return true;
}

// A line opens a block when "{" occurs anywhere in it.
inline bool opens_block(std::string_view line) {
  return line.find('{') != std::string_view::npos;
}
// The text after the first double quote up to the next one or the end of the line,
// cut to 511 characters; empty when the line has no double quote.
std::string_view quoted_text(std::string_view line);
inline constexpr std::size_t kMaxQuotedLength = 511;

// The scanning steps sit here so that the reader's loops over list lines inline them.
inline void LineScanC::skip_space() {
  while (position_ < text_.size() && is_line_space(text_[position_])) {
    ++position_;
  }
}

inline LineScanC& LineScanC::skip_word() {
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

inline bool LineScanC::scan_int(std::int32_t& out) {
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

inline LineScanC& LineScanC::skip_int() {
  if (!failed_) {
    std::int32_t ignored = 0;
    failed_ = !scan_int(ignored);
  }
  return *this;
}

inline LineScanC& LineScanC::read_int(std::int32_t& out) {
  if (!failed_) {
    failed_ = !scan_int(out);
    if (!failed_) {
      ++converted_;
    }
  }
  return *this;
}
