/*
 * Builds JSON text and sends it piece by piece to a string or a sink. Scalar values are first
 * turned into finished text and then go through raw(), which lets before_value() write the
 * separator and put() deliver the piece. begin() and end() keep a stack of open containers, from
 * which come the indentation, the commas and the closing character. key() raises a flag that the
 * next value or container uses up, so a key must be followed directly by its value.
 */
#include "animation/text/json_writer.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_code_point_escape(std::string& out, unsigned char byte) {
  out += "\\u00";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0f];
}

template <typename Number>
void append_shortest(std::string& out, Number value) {
  // to_chars would write "inf" or "nan" here, which JSON does not have.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The shortest form of a double takes at most 24 characters, so the conversion always fits and
  // its error code needs no check.
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  for (const char c : text) {
    // char may be signed; the range tests and the table index need 0 to 255.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Texts from files carry no declared encoding: a byte above 127 is written as
        // the code point of the same number, never passed on as it is.
        if (byte < 0x20 || byte >= 0x7f) {
          append_code_point_escape(out, byte);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// The two overloads stay apart because widening changes the digits: 0.1f gives 0.1, but as a
// double it would give 0.10000000149011612.
void append_json_number(std::string& out, float value) { append_shortest(out, value); }
void append_json_number(std::string& out, double value) { append_shortest(out, value); }

std::string json_number(float value) {
  std::string out;
  append_json_number(out, value);
  return out;
}

std::string json_number(double value) {
  std::string out;
  append_json_number(out, value);
  return out;
}

// Only the address of out is kept, so the string must outlive the writer.
JsonWriterC::JsonWriterC(std::string& out, std::size_t base_depth)
    : out_(&out), base_depth_(base_depth) {}

JsonWriterC::JsonWriterC(SinkFn sink) : sink_(std::move(sink)) {}

// Some callers pass temporary strings, so a sink must use or copy the text before it returns.
void JsonWriterC::put(std::string_view text) {
  if (out_ != nullptr) {
    out_->append(text);
  } else if (sink_) {
    sink_(text);
  }
}

void JsonWriterC::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) {
    return;
  }
  OpenC& container = open_.back();
  if (container.layout == JsonLayout::one_line) {
    if (!container.empty) {
      put(", ");
    }
  } else {
    put(container.empty ? "\n" : ",\n");
    // open_ already counts the container holding the item: with base depth 1 and one container
    // open, the item gets 4 blanks.
    put(std::string((base_depth_ + open_.size()) * 2, ' '));
  }
  container.empty = false;
}

JsonWriterC& JsonWriterC::begin(char open, char close, JsonLayout layout) {
  // Must come before the push, since the separator belongs to the enclosing container, not the new
  // one.
  before_value();
  put(std::string_view(&open, 1));
  open_.push_back({layout, close});
  return *this;
}

JsonWriterC& JsonWriterC::end() {
  if (open_.empty()) {
    return *this;
  }
  // Copied because pop_back destroys the entry; popping first also puts the closing character one
  // level further out than the items.
  const OpenC container = open_.back();
  open_.pop_back();
  if (container.layout == JsonLayout::lines && !container.empty) {
    put("\n");
    put(std::string((base_depth_ + open_.size()) * 2, ' '));
  }
  put(std::string_view(&container.close, 1));
  return *this;
}

JsonWriterC& JsonWriterC::begin_object(JsonLayout layout) { return begin('{', '}', layout); }
JsonWriterC& JsonWriterC::end_object() { return end(); }
JsonWriterC& JsonWriterC::begin_array(JsonLayout layout) { return begin('[', ']', layout); }
JsonWriterC& JsonWriterC::end_array() { return end(); }

JsonWriterC& JsonWriterC::key(std::string_view name) {
  before_value();
  std::string text;
  append_json_string(text, name);
  text += ": ";
  put(text);
  // Set only after before_value() has run, which would otherwise clear the flag and leave out the
  // comma before this key.
  after_key_ = true;
  return *this;
}

JsonWriterC& JsonWriterC::raw(std::string_view json) {
  before_value();
  put(json);
  return *this;
}

JsonWriterC& JsonWriterC::string(std::string_view text) { return raw(json_string(text)); }
JsonWriterC& JsonWriterC::integer(std::int64_t value) { return raw(std::to_string(value)); }
JsonWriterC& JsonWriterC::number(float value) { return raw(json_number(value)); }
JsonWriterC& JsonWriterC::number(double value) { return raw(json_number(value)); }
JsonWriterC& JsonWriterC::boolean(bool value) { return raw(value ? "true" : "false"); }
JsonWriterC& JsonWriterC::null() { return raw("null"); }
