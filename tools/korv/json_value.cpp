/*
 * Holds a tree of values and renders it as JSON or as an outline. Containers keep their children
 * in items_, and objects keep a key at the same index in keys_. JSON is written recursively
 * through one JsonWriterC, while the outline recurses by itself and falls back to JSON for empty
 * containers, short plain lists and lists inside lists. Both take their plain values from
 * write_scalar.
 */
#include "tools/korv/json_value.h"

#include "animation/text/json_writer.h"
#include "platform/printable_text.h"

// An empty list counts as flat. Four numbers pass, a fifth fails, and so does a string of 17
// bytes. JsonStreamC relies on a container item ruling a list out.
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

// The returned reference is good only until the next push, which may move the items.
JsonValueC& JsonValueC::push(JsonValueC value) {
  items_.push_back(std::move(value));
  return items_.back();
}

// Both vectors must grow together, as the writers and member() pair them by index.
JsonValueC& JsonValueC::set(std::string key, JsonValueC value) {
  keys_.push_back(std::move(key));
  items_.push_back(std::move(value));
  return items_.back();
}

std::size_t JsonValueC::size() const { return items_.size(); }

namespace {

// True for bytes 0x20 to 0x7e only: a tab, a line break or any byte of a multi-byte UTF-8
// character fails.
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
    case Kind::number:
      // Cast back to float to pick the short form: 0.1f held as a double is 0.10000000149011612.
      if (single_) {
        append_json_number(out, static_cast<float>(number_));
      } else {
        append_json_number(out, number_);
      }
      break;
    case Kind::string:
      // An empty string is quoted in the outline too, so that it shows as a value.
      if (quoted || text_.empty()) {
        append_json_string(out, text_);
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

void JsonValueC::write_json(JsonWriterC& writer) const {
  if (kind_ == Kind::object) {
    writer.begin_object();
    for (std::size_t i = 0; i < items_.size(); ++i) {
      writer.key(keys_[i]);
      items_[i].write_json(writer);
    }
    writer.end_object();
    return;
  }
  if (kind_ == Kind::array) {
    // Short lists of plain values (vectors, colours, class identifiers) stay on one line.
    writer.begin_array(is_flat_list(items_) ? JsonLayout::one_line : JsonLayout::lines);
    for (const JsonValueC& item : items_) {
      item.write_json(writer);
    }
    writer.end_array();
    return;
  }
  std::string scalar;
  write_scalar(scalar, true);
  writer.raw(scalar);
}

void JsonValueC::write_json(std::string& out, int depth) const {
  JsonWriterC writer(out, static_cast<std::size_t>(depth));
  write_json(writer);
}

std::string JsonValueC::to_json() const {
  std::string out;
  write_json(out);
  out += '\n';
  return out;
}

// Each level indents by two blanks: an object a holding b = 1 gives "a:" and below it "  b: 1". A
// filled container starts on the line after its key, and anything else stays on the key's line.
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
          item.write_json(out);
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
        // One level deeper matches the width of "- ", so for x = 1, y = 2 the line "  y: 2" lines
        // up under the x of "- x: 1".
        item.write_outline(out, depth + 1, true);
      } else if (item.is_container()) {
        item.write_json(out);
        out += '\n';
      } else {
        item.write_scalar(out, false);
        out += '\n';
      }
    }
    return;
  }
  // Reached when to_outline() is called on a plain value; the recursive calls pass only filled
  // containers.
  out += indent;
  write_scalar(out, false);
  out += '\n';
}

std::string JsonValueC::to_outline() const {
  std::string out;
  write_outline(out, 0, false);
  return out;
}

// A linear search that returns the first match for a repeated key. The pointer is into items_, so
// a later set() may invalidate it.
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
