#include "wzr/text/block_reader.h"

#include "platform/printable_text.h"
#include "wzr/text/line_scan.h"

bool BlockReaderC::read_statements(std::span<const BlockStatement> statements) {
  while (!text_.at_end()) {
    const std::string_view line = text_.next_line();
    const std::string_view word = first_word(line);
    bool handled = false;
    for (const BlockStatement& statement : statements) {
      if (word == statement.keyword) {
        handled = statement.handle(line);
        handled_statements_ += handled ? 1 : 0;
        break;
      }
    }
    if (handled) {
      continue;
    }
    if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return true;
    }
  }
  return false;
}

bool BlockReaderC::read_block(std::span<const BlockStatement> statements) {
  const std::size_t opened_at = text_.line_number();
  if (read_statements(statements)) {
    return true;
  }
  note_unclosed_block(opened_at);
  return false;
}

void BlockReaderC::skip_block() {
  const std::size_t opened_at = text_.line_number();
  int depth = 1;
  while (!text_.at_end()) {
    const std::string_view line = text_.next_line();
    if (opens_block(line)) {
      ++depth;
    } else if (first_word(line) == "}" && --depth == 0) {
      return;
    }
  }
  note_unclosed_block(opened_at);
}

void BlockReaderC::add_message(std::string text) {
  if (messages_.size() < kMaxMessages) {
    // Messages quote names from the file, which may hold escape sequences.
    messages_.push_back(korv::printable_text(text));
  } else {
    ++dropped_messages_;
  }
}

void BlockReaderC::add_line_message(std::string_view text) {
  add_message("line " + std::to_string(text_.line_number()) + ": " + std::string(text));
}

void BlockReaderC::note_unclosed_block(std::size_t opened_at) {
  if (!reported_unclosed_) {
    reported_unclosed_ = true;
    add_message("the file ends inside a block (the one opened at line " + std::to_string(opened_at) +
                "): the scene is incomplete");
  }
}

void BlockReaderC::finish_messages() {
  // Bypasses the limit: 103 problems give 100 messages plus this count of 3.
  if (dropped_messages_ > 0) {
    messages_.push_back(std::to_string(dropped_messages_) + " more problems");
  }
}
