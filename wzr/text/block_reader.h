// Reads the nested "{ ... }" blocks of a scene file. Every block of the format is read
// the same way: line by line up to its closing "}", each line that starts with one of
// the block's keywords going to that keyword's handler, and any other line that opens a
// block being skipped together with that block. The reader owns that loop, the skipping,
// the closing brace and the problems met on the way ("line N: ..."), so that a block is
// described by its table of keywords alone:
//
//   reader.read_block({
//       {"*CAMERA_NEAR", [&](std::string_view line) { camera.set_near(scan_float(line)); }},
//       {"*CAMERA_FAR", [&](std::string_view line) { camera.set_far(scan_float(line)); }},
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "wzr/text/scene_text.h"

// What one keyword's line is handed to. It refers to the callable it was made from
// (which must outlive the read, as a lambda written into the read's table does). A
// callable returning bool may decline a line by returning false: the line is then
// treated as one no keyword matched.
class LineHandlerC {
 public:
  LineHandlerC() = default;
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, LineHandlerC>)
  LineHandlerC(F&& handler)  // NOLINT: made implicitly from the table's lambdas
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(handler)))),
        call_(&call<std::remove_reference_t<F>>) {}

  bool operator()(std::string_view line) const { return call_(object_, line); }

 private:
  template <typename F>
  static bool call(void* object, std::string_view line) {
    F& handler = *static_cast<F*>(object);
    if constexpr (std::is_void_v<std::invoke_result_t<F&, std::string_view>>) {
      handler(line);
      return true;
    } else {
      return handler(line);
    }
  }

  void* object_ = nullptr;
  bool (*call_)(void*, std::string_view) = nullptr;
};

// One row of a block's table: the first word of the line, and its handler.
struct BlockStatement {
  std::string_view keyword;
  LineHandlerC handle;
};

class BlockReaderC {
 public:
  // Messages beyond this many are only counted.
  static constexpr std::size_t kMaxMessages = 100;

  BlockReaderC() = default;

  // Starts reading bytes from their first line; the messages so far are kept. The
  // bytes are not copied and must outlive the read.
  void set_text(std::string_view bytes) { text_ = SceneTextC(bytes); }

  bool at_end() const { return text_.at_end(); }
  std::string_view next_line() { return text_.next_line(); }
  std::size_t line_number() const { return text_.line_number(); }
  std::size_t remaining_bytes() const { return text_.remaining_bytes(); }

  // Reads the rest of the current block through its closing "}". True when the brace
  // was read; false when the text ended first, which is noted once as an unclosed block.
  bool read_block(std::span<const BlockStatement> statements);
  bool read_block(std::initializer_list<BlockStatement> statements) {
    return read_block(std::span<const BlockStatement>(statements.begin(), statements.size()));
  }
  // The same without noting an unclosed block, for a level that may end with the text
  // (the file's top level).
  bool read_statements(std::span<const BlockStatement> statements);
  bool read_statements(std::initializer_list<BlockStatement> statements) {
    return read_statements(std::span<const BlockStatement>(statements.begin(), statements.size()));
  }
  // Skips the rest of the current block through its closing "}".
  void skip_block();
  // Hands the next count lines to element one at a time, then passes over the list's
  // closing line. False when the text ends first (noted as an unclosed block).
  template <typename Element>
  bool read_counted_list(std::int32_t count, Element&& element);

  // Kept made printable (korv::printable_text): they quote the file's own text.
  void add_message(std::string text);
  // A message about the line read last: "line N: " and the text.
  void add_line_message(std::string_view text);
  // The text ended inside the block (or counted list) that line opened_at opened; the
  // first such block is noted, once.
  void note_unclosed_block(std::size_t opened_at);
  bool ended_inside_block() const { return reported_unclosed_; }
  // How many lines a keyword of a block's table took: none means the text held nothing
  // that the tables know.
  std::size_t handled_statements() const { return handled_statements_; }
  // What was wrong, one line each.
  const std::vector<std::string>& messages() const { return messages_; }
  // Ends the messages with the count of those beyond the limit ("3 more problems").
  void finish_messages();

 private:
  SceneTextC text_;
  std::vector<std::string> messages_;
  std::size_t dropped_messages_ = 0;
  std::size_t handled_statements_ = 0;
  bool reported_unclosed_ = false;
};

template <typename Element>
bool BlockReaderC::read_counted_list(std::int32_t count, Element&& element) {
  const std::size_t opened_at = text_.line_number();
  for (std::int32_t i = 0; i < count; ++i) {
    if (text_.at_end()) {
      note_unclosed_block(opened_at);
      return false;
    }
    element(text_.next_line());
  }
  if (text_.at_end()) {
    note_unclosed_block(opened_at);
    return false;
  }
  text_.next_line();
  return true;
}
