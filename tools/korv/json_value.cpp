#include "tools/korv/json_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/printable_text.h"

bool JsonValueC::is_flat_list(const std::vector<JsonValueC>& items) {
  if (items.size() > 4) {
    return false;
  }
  for (const JsonValueC& item : items) {
    if (item.is_container() || (item.kind_ == Kind::string && item.text_.size() > 16)) {
      return false;
    }
  }
  return true;
}

JsonValueC JsonValueC::array() {
  JsonValueC value;
  value.kind_ = Kind::array;
  return value;
}

JsonValueC JsonValueC::object() {
  JsonValueC value;
  value.kind_ = Kind::object;
  return value;
}

JsonValueC& JsonValueC::push(JsonValueC value) {
  items_.push_back(std::move(value));
  return items_.back();
}

JsonValueC& JsonValueC::set(std::string key, JsonValueC value) {
  keys_.push_back(std::move(key));
  items_.push_back(std::move(value));
  return items_.back();
}

std::size_t JsonValueC::size() const { return items_.size(); }

namespace {

bool plain_ascii(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string json_quote(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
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
        if (byte < 0x20 || byte == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else if (byte >= 0x80) {
          // Document texts carry no declared encoding: each byte above 127 becomes the
          // code point of the same number, so the output is valid UTF-8 and every
          // stored byte can be recovered exactly.
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

void JsonValueC::write_scalar(std::string& out, bool quoted) const {
  switch (kind_) {
    case Kind::null:
      out += "null";
      break;
    case Kind::boolean:
      out += integer_ != 0 ? "true" : "false";
      break;
    case Kind::integer:
      out += std::to_string(integer_);
      break;
    case Kind::number: {
      if (!std::isfinite(number_)) {
        out += "null";
        break;
      }
      char digits[64];
      const auto result = single_ ? std::to_chars(digits, digits + sizeof digits,
                                                  static_cast<float>(number_))
                                  : std::to_chars(digits, digits + sizeof digits, number_);
      out.append(digits, result.ptr);
      break;
    }
    case Kind::string:
      if (quoted || text_.empty()) {
        out += json_quote(text_);
      } else if (plain_ascii(text_)) {
        out += text_;
      } else {
        // Names from documents may hold escape sequences; the outline is read on a terminal.
        out += korv::printable_text(text_);
      }
      break;
    case Kind::array:
    case Kind::object:
      break;
  }
}

void JsonValueC::write_json(std::string& out, int depth) const {
  if (!is_container()) {
    write_scalar(out, true);
    return;
  }
  const bool is_object = kind_ == Kind::object;
  if (items_.empty()) {
    out += is_object ? "{}" : "[]";
    return;
  }
  // Short lists of plain values (vectors, colours, class identifiers) stay on one line.
  if (!is_object && is_flat_list(items_)) {
    out += '[';
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (i > 0) {
        out += ", ";
      }
      items_[i].write_scalar(out, true);
    }
    out += ']';
    return;
  }
  const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
  out += is_object ? "{\n" : "[\n";
  for (std::size_t i = 0; i < items_.size(); ++i) {
    out += inner;
    if (is_object) {
      out += json_quote(keys_[i]);
      out += ": ";
    }
    items_[i].write_json(out, depth + 1);
    out += i + 1 < items_.size() ? ",\n" : "\n";
  }
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += is_object ? '}' : ']';
}

std::string JsonValueC::to_json() const {
  std::string out;
  write_json(out, 0);
  out += '\n';
  return out;
}

void JsonValueC::write_outline(std::string& out, int depth, bool in_list_item) const {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  if (kind_ == Kind::object) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      // The first member of a list item shares the "- " line.
      if (!(in_list_item && i == 0)) {
        out += indent;
      }
      out += keys_[i];
      out += ':';
      const JsonValueC& item = items_[i];
      if (item.is_container() && !item.items_.empty() &&
          !(item.kind_ == Kind::array && is_flat_list(item.items_))) {
        out += '\n';
        item.write_outline(out, depth + 1, false);
      } else {
        out += ' ';
        if (item.is_container()) {
          item.write_json(out, 0);
        } else {
          item.write_scalar(out, false);
        }
        out += '\n';
      }
    }
    return;
  }
  if (kind_ == Kind::array) {
    for (const JsonValueC& item : items_) {
      out += indent;
      out += "- ";
      if (item.kind_ == Kind::object && !item.items_.empty()) {
        item.write_outline(out, depth + 1, true);
      } else if (item.is_container()) {
        item.write_json(out, 0);
        out += '\n';
      } else {
        item.write_scalar(out, false);
        out += '\n';
      }
    }
    return;
  }
  out += indent;
  write_scalar(out, false);
  out += '\n';
}

std::string JsonValueC::to_outline() const {
  std::string out;
  write_outline(out, 0, false);
  return out;
}

const JsonValueC* JsonValueC::member(const std::string& key) const {
  if (kind_ != Kind::object) {
    return nullptr;
  }
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) {
      return &items_[i];
    }
  }
  return nullptr;
}
