// The one way this system writes JSON: korv's reports and dumps, and the summaries a
// module writes for the toolbox (the 3D scene module's). Strings are escaped one way
// (each byte above 127 becomes the code point of the same number, so any stored bytes
// come out as valid UTF-8 and can be recovered exactly), numbers one way (the fewest
// digits that read back as the same float or double; NaN and infinities as null).
// JsonWriterC streams a document to a std::string or to a sink, with the layout the
// caller asks for at each container.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// text as a JSON string literal, quotes included, appended to out.
void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);
// A number as JSON, appended to out: a float with the fewest digits that read back as
// the same float, a double likewise, null for NaN and infinities.
void append_json_number(std::string& out, float value);
void append_json_number(std::string& out, double value);
std::string json_number(float value);
std::string json_number(double value);

// How a container is laid out: every item on a line of its own, indented two blanks a
// level, or all on one line separated by ", ". An empty container is "{}" or "[]".
enum class JsonLayout : std::uint8_t { lines, one_line };

class JsonWriterC {
 public:
  using SinkFn = std::function<void(std::string_view)>;

  // Appends to out; a document written inside another one's container starts at that
  // container's depth (its lines are indented as the enclosing document's would be).
  explicit JsonWriterC(std::string& out, std::size_t base_depth = 0);
  // Hands the text to sink as it is made, in pieces.
  explicit JsonWriterC(SinkFn sink);
  JsonWriterC(const JsonWriterC&) = delete;
  JsonWriterC& operator=(const JsonWriterC&) = delete;

  JsonWriterC& begin_object(JsonLayout layout = JsonLayout::lines);
  JsonWriterC& end_object();
  JsonWriterC& begin_array(JsonLayout layout = JsonLayout::lines);
  JsonWriterC& end_array();
  // The name of the next member of the object being written.
  JsonWriterC& key(std::string_view name);

  JsonWriterC& string(std::string_view text);
  JsonWriterC& integer(std::int64_t value);
  JsonWriterC& number(float value);
  JsonWriterC& number(double value);
  JsonWriterC& boolean(bool value);
  JsonWriterC& null();
  // A value already written as JSON (by a writer of its own, or json_string and
  // json_number), placed as one item.
  JsonWriterC& raw(std::string_view json);

  // Containers begun and not yet ended.
  std::size_t depth() const { return open_.size(); }

 private:
  struct OpenC {
    JsonLayout layout;
    char close;
    bool empty = true;
  };
  void put(std::string_view text);
  // What goes before an item: the separator after the previous one, a line break and
  // indentation; nothing after a key.
  void before_value();
  JsonWriterC& begin(char open, char close, JsonLayout layout);
  JsonWriterC& end();

  std::string* out_ = nullptr;
  SinkFn sink_;
  std::vector<OpenC> open_;
  std::size_t base_depth_ = 0;
  bool after_key_ = false;
};
