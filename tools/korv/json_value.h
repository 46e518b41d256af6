// A small JSON value for the toolbox's reports: built in memory, then written as JSON
// or as an indented text outline. Object members keep the order they were set in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class JsonWriterC;

class JsonValueC {
 public:
  enum class Kind { null, boolean, integer, number, string, array, object };

  JsonValueC() = default;
  JsonValueC(std::nullptr_t) {}  // NOLINT: null reads naturally at call sites
  JsonValueC(bool value) : kind_(Kind::boolean), integer_(value ? 1 : 0) {}  // NOLINT
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  JsonValueC(T value) : kind_(Kind::integer), integer_(static_cast<std::int64_t>(value)) {}  // NOLINT
  // Single-precision values are written with the fewest digits that read back as the
  // same float; NaN and infinities are written as null.
  JsonValueC(float value) : kind_(Kind::number), number_(value), single_(true) {}  // NOLINT
  JsonValueC(double value) : kind_(Kind::number), number_(value) {}                // NOLINT
  JsonValueC(std::string value) : kind_(Kind::string), text_(std::move(value)) {}  // NOLINT
  JsonValueC(const char* value) : kind_(Kind::string), text_(value != nullptr ? value : "") {}  // NOLINT

  static JsonValueC array();
  static JsonValueC object();

  Kind kind() const { return kind_; }
  // Appends to an array.
  JsonValueC& push(JsonValueC value);
  // Sets a member of an object (a repeated key is appended again; callers do not).
  JsonValueC& set(std::string key, JsonValueC value);
  std::size_t size() const;
  // An array's or object's item by position, and an object's member by key (null when
  // there is none).
  const JsonValueC& item(std::size_t index) const { return items_.at(index); }
  const JsonValueC* member(const std::string& key) const;
  // A string's text (empty for other kinds).
  const std::string& text() const { return text_; }
  // An object's key by position.
  const std::string& key(std::size_t index) const { return keys_.at(index); }

  // JSON with two-blank indentation and a final line break.
  std::string to_json() const;
  // The same content as a readable outline ("key: value", lists as "- ").
  std::string to_outline() const;

 private:
  // The streaming writer writes finished values exactly as to_json and to_outline do.
  friend class JsonStreamC;

  void write_json(JsonWriterC& writer) const;
  // The JSON without a final line break, its lines indented as at depth.
  void write_json(std::string& out, int depth = 0) const;
  void write_outline(std::string& out, int depth, bool in_list_item) const;
  void write_scalar(std::string& out, bool quoted) const;
  // Up to four numbers or short strings: written on one line.
  static bool is_flat_list(const std::vector<JsonValueC>& items);
  bool is_container() const { return kind_ == Kind::array || kind_ == Kind::object; }

  Kind kind_ = Kind::null;
  std::int64_t integer_ = 0;
  double number_ = 0.0;
  bool single_ = false;
  std::string text_;
  std::vector<JsonValueC> items_;
  std::vector<std::string> keys_;  // one per item of an object
};
