// Reads the fields of one scene file line the way the format's line forms describe
// them ("%*s %d %f %f"): a word to skip, integers, decimal numbers. The first field
// that does not convert stops the scan; later reads leave their targets unchanged, and
// converted() tells how many values were stored.
#pragma once

#include <cstdint>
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
// A line opens a block when "{" occurs anywhere in it.
inline bool opens_block(std::string_view line) {
  return line.find('{') != std::string_view::npos;
}
// The text after the first double quote up to the next one or the end of the line,
// cut to 511 characters; empty when the line has no double quote.
std::string_view quoted_text(std::string_view line);
inline constexpr std::size_t kMaxQuotedLength = 511;
