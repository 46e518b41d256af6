// The lines of a scene file held in memory. A line ends at CR, LF or CR LF; a longer
// run than 1000 characters is cut into pieces of 1000, and a NUL ends the line's text
// early. Readers take lines one at a time and never look past the current one.
#pragma once

#include <cstddef>
#include <string_view>

class SceneTextC {
 public:
  static constexpr std::size_t kMaxLineLength = 1000;

  SceneTextC() = default;
  // The bytes are not copied; they must outlive the reader.
  explicit SceneTextC(std::string_view bytes) : bytes_(bytes) {}

  bool at_end() const { return position_ >= bytes_.size(); }
  // The next line without its end; an empty view at the end of the text.
  std::string_view next_line();
  // 1 for the first line; the number of the line last returned.
  std::size_t line_number() const { return line_number_; }
  std::size_t remaining_bytes() const { return bytes_.size() - position_; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
  std::size_t line_number_ = 0;
};
