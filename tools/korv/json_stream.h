// Reports too large to hold whole: korv dump hands its values to a JsonSinkC piece by
// piece. JsonTreeC gathers them into one JsonValueC; JsonStreamC writes them as they
// come, byte for byte what to_json() or to_outline() of the gathered value would give,
// holding only the open containers and the output not yet written.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/korv/json_value.h"

class JsonSinkC {
 public:
  virtual ~JsonSinkC() = default;
  // Opens an object or array: a member named key of the open object, or the next item
  // of the open array (key is then not used). Closed by end().
  virtual void begin_object(std::string_view key = {}) = 0;
  virtual void begin_array(std::string_view key = {}) = 0;
  virtual void end() = 0;
  // A finished value, as a member or an item.
  virtual void add(std::string_view key, JsonValueC value) = 0;
  void add(JsonValueC value) { add({}, std::move(value)); }
};

// Gathers what it is given into one value (the outermost container, once closed).
class JsonTreeC : public JsonSinkC {
 public:
  void begin_object(std::string_view key = {}) override;
  void begin_array(std::string_view key = {}) override;
  void end() override;
  void add(std::string_view key, JsonValueC value) override;
  using JsonSinkC::add;

  // True once the outermost container is closed.
  bool done() const { return open_.empty() && has_result_; }
  JsonValueC take() { return std::move(result_); }

 private:
  struct OpenS {
    std::string key;
    JsonValueC value;
  };
  void begin(std::string_view key, JsonValueC value);

  std::vector<OpenS> open_;
  JsonValueC result_;
  bool has_result_ = false;
};

// Writes to out as values come. The outermost value is an object, opened by the
// constructor and closed by finish(). Write errors are the caller's to check on out.
class JsonStreamC : public JsonSinkC {
 public:
  enum class Form { json, outline };

  JsonStreamC(std::FILE* out, Form form);
  ~JsonStreamC() override;
  JsonStreamC(const JsonStreamC&) = delete;
  JsonStreamC& operator=(const JsonStreamC&) = delete;

  void begin_object(std::string_view key = {}) override;
  void begin_array(std::string_view key = {}) override;
  void end() override;
  void add(std::string_view key, JsonValueC value) override;
  using JsonSinkC::add;
  // Closes every open container and writes what is left.
  void finish();

 private:
  struct OpenS {
    bool is_object = false;
    int depth = 0;
    std::size_t count = 0;
    // Outline: the container follows "key:" (its first item starts a new line), or is
    // an object that is a list item (its first member shares the "- " line).
    bool after_key = false;
    bool list_item = false;
    // An array is written only once its first item shows that it is not a short list
    // of plain values; until then, and for lists the outline writes as JSON, its items
    // are gathered here and written whole when it closes.
    bool undecided = false;
    std::unique_ptr<JsonTreeC> gathered;
  };

  void begin(std::string_view key, bool is_object);
  // What goes before a member or an item of the innermost open container.
  void write_prefix(std::string_view key);
  // A finished value after its prefix.
  void write_body(const JsonValueC& value, int depth, bool in_object);
  void flush();

  std::FILE* out_;
  Form form_;
  std::vector<OpenS> open_;
  std::string pending_;
  bool finished_ = false;
};
