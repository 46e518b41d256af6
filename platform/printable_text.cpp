/*
 * Turns arbitrary bytes into text fit for a message. One function walks its input, copies
 * printable ASCII and whole UTF-8 sequences and escapes the rest byte by byte; the other dumps
 * memory as hex up to a limit. Both write their digits through the same helper and keep no state
 * between calls.
 */
#include "platform/printable_text.h"

#include <cstdint>

namespace korv {

namespace {

// The length of the valid UTF-8 sequence of two to four bytes that starts at text[at],
// or 0 when there is none (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  std::uint32_t value = 0;
  // C0 and C1 could only begin overlong two-byte forms, so starting at C2 leaves the later
  // overlong test just lengths 3 and 4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return 0;
    }
    // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC, the euro
    // sign.
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // C1 controls (U+0080..U+009F) act on terminals as ESC sequences do.
  const bool c1_control = value >= 0x80 && value <= 0x9F;
  if (overlong || surrogate || c1_control || value > 0x10FFFF) {
    return 0;
  }
  return length;
}

void append_hex_byte(std::string& out, std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[value >> 4];
  out += kDigits[value & 0x0F];
}

}  // namespace

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<std::uint8_t>(text[at]);
    if (c >= 0x20 && c < 0x7F) {
      // Doubling the backslash keeps a literal \x41 in the input distinct from an escape made
      // here.
      if (c == '\\') {
        out += '\\';
      }
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    if (const std::size_t length = c >= 0x80 ? utf8_sequence_length(text, at) : 0; length != 0) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\x";
        append_hex_byte(out, c);
    }
    // Only one byte is consumed, so decoding starts afresh at the next: E2 41 comes out as \xe2
    // followed by A.
    ++at;
  }
  return out;
}

std::string hex_bytes(const void* data, std::size_t size, std::size_t max_bytes) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::size_t shown = size < max_bytes ? size : max_bytes;
  std::string out;
  out.reserve(shown * 3 + 3);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i != 0) {
      out += ' ';
    }
    append_hex_byte(out, bytes[i]);
  }
  // Five bytes 01 to 05 with a limit of 3 give "01 02 03...".
  if (shown < size) {
    out += "...";
  }
  return out;
}

}  // namespace korv
