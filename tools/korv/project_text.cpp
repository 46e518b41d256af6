/*
 * Parses project text into an ordered JSON tree and reads typed values out of it. The reader class
 * receives parser events and builds the tree, keeping a stack of open containers. The accessors
 * then take a value together with its JSON path, check kind and range, and either return a plain
 * C++ value or end in fail, which throws. Callers extend the path with member_path or item_path as
 * they descend, so a message points at the exact member or element.
 */
#include "tools/korv/project_text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "animation/chunk/chunk_loader.h"
#include "platform/printable_text.h"

namespace project_build {

void fail(const std::string& path, const std::string& message) {
  // An empty path stands for the root, written "$".
  throw ProjectErrorC{path.empty() ? "$" : path, message};
}

namespace {

// Builds the value as nlohmann's own reader does, but looks the members of each open
// object up in a hash index instead of the object's list.
class ProjectTextReaderC {
 public:
  Json root;

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)); }
  bool string(Json::string_t& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return place(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // Finds or creates the member's place, which the next value event fills through slot_. A
  // repeated name gets its old index back, so {"a":1,"b":2,"a":3} ends as a = 3, then b = 2.
  bool key(Json::string_t& name) {
    Json::object_t& object = open_.back().value->get_ref<Json::object_t&>();
    // object.size() is the index a new member will get, so it has to be taken before the member is
    // appended.
    auto [found, added] = open_.back().members.try_emplace(name, object.size());
    if (added) {
      object.Container::emplace_back(name, Json());
    }
    // Container's own operator[] indexes by position; the ordered map's version would search by
    // key. The pointer is taken after the append, which may have moved the members.
    slot_ = &object.Container::operator[](found->second).second;
    return true;
  }
  // Throwing the deduced type keeps the exception's concrete class, so a handler for
  // Json::parse_error can match it.
  template <class Error>
  bool parse_error(std::size_t, const std::string&, const Error& error) {
    throw error;
  }

 private:
  // One container still being read: where it sits in the tree, and for an object, the index of
  // each member name seen so far.
  struct OpenS {
    Json* value;
    std::unordered_map<std::string, std::size_t> members;
  };

  // Stores a value as the root, as the next array element or in the slot chosen by key, and
  // returns its final address, which open needs for nested containers.
  Json* put(Json&& value) {
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    Json& container = *open_.back().value;
    if (container.is_array()) {
      auto& items = container.get_ref<Json::array_t&>();
      // Growing the array may move its elements, but no pointer on the stack refers to them: a
      // nested container is closed before its parent receives another element.
      items.push_back(std::move(value));
      return &items.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }
  bool place(Json&& value) {
    put(std::move(value));
    return true;
  }
  bool open(Json&& value) {
    // The empty container is put in the tree first and filled in place, so closing it needs no
    // copy into the parent.
    open_.push_back({put(std::move(value)), {}});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::vector<OpenS> open_;
  // Valid only from a key event until its value is stored; a nested object overwrites it, and the
  // next key in the outer object sets it again.
  Json* slot_ = nullptr;
};

}  // namespace

Json parse_project_text(const std::string& text) {
  ProjectTextReaderC reader;
  // The result needs no check: the handlers return true, and a parse error leaves by exception.
  Json::sax_parse(text, &reader);
  // A member is not moved implicitly on return, so the explicit move avoids copying the whole
  // tree.
  return std::move(reader.root);
}

std::string member_path(const std::string& path, const std::string& key) { return path + "." + key; }
std::string item_path(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

std::string kind_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "true or false";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array of " + std::to_string(value.size());
    case Json::value_t::object:
      // What remains for a parsed text are the integer, unsigned and floating kinds, which share
      // one name.
      return "an object";
    default:
      return "a number";
  }
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  // The size test comes first because std::equal reads as many characters from b as a has. The
  // unsigned char casts matter because tolower is undefined for negative values other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A name from a text or a module, quoted and safe to print.
std::string quoted(const std::string& text) { return "\"" + korv::printable_text(text) + "\""; }
// A null pointer is quoted as an empty name.
std::string quoted(const char* text) { return quoted(std::string(text != nullptr ? text : "")); }

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += std::string(text.empty() ? "" : ", ") + name;
  }
  return text;
}

// The names that differ from one that matched nothing only in letter case: the likely
// ones, named at the end of the message.
std::string likely_names(const std::string& name, const std::vector<std::string>& names) {
  std::vector<std::string> likely;
  for (const std::string& candidate : names) {
    if (same_ignoring_case(candidate, name)) {
      likely.push_back(candidate);
    }
  }
  if (likely.empty()) {
    return "";
  }
  std::string text = "; did you mean ";
  for (std::size_t i = 0; i < likely.size(); ++i) {
    text += std::string(i == 0 ? "" : " or ") + "\"" + likely[i] + "\"";
  }
  return text + "?";
}

// " (there are: A, B, C)", and the likely ones.
std::string name_choices(const std::string& name, const std::vector<std::string>& names,
                         const char* list_lead) {
  return " (" + std::string(list_lead) + ": " + (names.empty() ? "none" : joined(names)) + ")" +
         likely_names(name, names);
}

// The found part of the message is built only on failure, so a passing check creates no strings.
void expect(bool ok, const Json& value, const std::string& path, const char* expected) {
  if (!ok) {
    fail(path, std::string("expected ") + expected + ", found " + kind_name(value));
  }
}

const Json& object_at(const Json& value, const std::string& path) {
  expect(value.is_object(), value, path, "an object");
  return value;
}
const Json& array_at(const Json& value, const std::string& path) {
  expect(value.is_array(), value, path, "an array");
  return value;
}
// Expects an object, so callers check that with object_at or know it already. The pointer refers
// into the object and lasts only as long as that member does.
const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}
const Json& required(const Json& object, const char* key, const std::string& path) {
  const Json* value = member(object, key);
  if (value == nullptr) {
    // The path names the absent member itself, for example "$.layers" for a root without layers.
    fail(member_path(path, key), "missing");
  }
  return *value;
}

// Only the members a form knows: a misspelt key is a mistake, not a silent default.
void check_keys(const Json& object, const std::string& path,
                std::initializer_list<const char*> known) {
  for (const auto& item : object.items()) {
    bool found = false;
    for (const char* key : known) {
      found = found || item.key() == key;
    }
    if (!found) {
      std::string list;
      for (const char* key : known) {
        list += list.empty() ? "" : ", ";
        list += key;
      }
      // Stops at the first unknown member in text order and lists the accepted names.
      fail(member_path(path, item.key()), "unknown member (known: " + list + ")");
    }
  }
}

std::string text_at(const Json& value, const std::string& path) {
  expect(value.is_string(), value, path, "a string");
  return value.get<std::string>();
}

// The dump writes bytes above 127 as one code point each; the text parser gives UTF-8.
std::string stored_text(const Json& value, const std::string& path) {
  const std::string utf8 = text_at(value, path);
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      // Code points U+0080 to U+00FF have the lead byte 0xc2 or 0xc3, whose low two bits are the
      // top bits of the stored byte. For U+00E9, the bytes c3 a9 give 0xc0 | 0x29 = 0xe9.
      bytes += static_cast<char>(byte);
    } else if ((byte == 0xc2 || byte == 0xc3) && i + 1 < utf8.size()) {
      bytes += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3f));
    } else {
      fail(path, "expected a text whose characters are bytes (U+0000 to U+00FF)");
    }
  }
  // The limit applies to the decoded bytes, not the longer UTF-8 form, and a text of exactly
  // kNameBufferSize bytes is already too long.
  if (bytes.size() >= kNameBufferSize) {
    fail(path, "expected a text shorter than " + std::to_string(kNameBufferSize) + " bytes");
  }
  return bytes;
}

double number_at(const Json& value, const std::string& path) {
  expect(value.is_number(), value, path, "a number");
  return value.get<double>();
}

float float_at(const Json& value, const std::string& path) {
  const double number = number_at(value, path);
  // The bound lies just below the largest float, so the narrowing cast cannot overflow; 1e39 is
  // refused here.
  if (!std::isfinite(number) || std::fabs(number) > 3.4e38) {
    fail(path, "expected a number a float can hold");
  }
  return static_cast<float>(number);
}

// Both bounds are inclusive. A number written with a fraction or exponent, such as 2.0, is stored
// as floating point and refused even when its value is whole.
std::int64_t integer_at(const Json& value, const std::string& path, std::int64_t min,
                        std::int64_t max) {
  expect(value.is_number_integer(), value, path, "a whole number");
  const bool is_unsigned = value.is_number_unsigned();
  // Unsigned values above INT64_MAX are clamped before the cast, since they would otherwise turn
  // negative. With an int32 range, 2^63 becomes INT64_MAX and fails the range test.
  const std::int64_t number =
      is_unsigned ? static_cast<std::int64_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(),
                                                                      INT64_MAX))
                  : value.get<std::int64_t>();
  if (number < min || number > max) {
    fail(path, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  }
  return number;
}

std::int32_t int32_at(const Json& value, const std::string& path) {
  return static_cast<std::int32_t>(integer_at(value, path, INT32_MIN, INT32_MAX));
}
u32 uint32_at(const Json& value, const std::string& path) {
  return static_cast<u32>(integer_at(value, path, 0, UINT32_MAX));
}
std::int32_t int32_member(const Json& object, const char* key, const std::string& path) {
  return int32_at(required(object, key, path), member_path(path, key));
}

// "0x18da039d" as the dump writes identifier halves.
u32 hex_at(const Json& value, const std::string& path) {
  const std::string text = text_at(value, path);
  // Allows one to eight digits after the prefix, so stoul below can neither throw nor exceed 32
  // bits.
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') ||
      text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) {
    fail(path, "expected a hexadecimal number such as \"0x0000000b\"");
  }
  return static_cast<u32>(std::stoul(text.substr(2), nullptr, 16));
}

ClassIdentifierC class_id_at(const Json& value, const std::string& path) {
  expect(value.is_array() && value.size() == 2, value, path, "a class identifier [\"0x...\", \"0x...\"]");
  // Read in its own statement because argument evaluation order is unspecified: a mistake in the
  // first half is reported before one in the second.
  const u32 first = hex_at(value[0], item_path(path, 0));
  return ClassIdentifierC(first, hex_at(value[1], item_path(path, 1)));
}

std::vector<float> floats_at(const Json& value, const std::string& path, std::size_t count) {
  std::vector<float> out;
  // A count of 1 means a bare number, so [5] is refused here, and the error path has no index.
  if (count == 1) {
    out.push_back(float_at(value, path));
    return out;
  }
  const std::string expected = "an array of " + std::to_string(count) + " numbers";
  expect(value.is_array() && value.size() == count, value, path, expected.c_str());
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(float_at(value[i], item_path(path, i)));
  }
  return out;
}

std::vector<float> colour_at(const Json& value, const std::string& path) {
  // Checking the size here first means floats_at gets a count of 3 or 4 and takes its array
  // branch.
  expect(value.is_array() && (value.size() == 3 || value.size() == 4), value, path,
         "a colour [r, g, b] or [r, g, b, a]");
  std::vector<float> colour = floats_at(value, path, value.size());
  if (colour.size() == 3) {
    colour.push_back(1.0f);
  }
  return colour;
}

std::string trimmed(const std::string& text) {
  // Only spaces and tabs count as blanks. For " a b " first is 1 and last is 3, so three
  // characters, "a b", remain; text of blanks alone finds no first and gives an empty string.
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}
std::string trimmed(const char* text) { return trimmed(std::string(text != nullptr ? text : "")); }

}  // namespace project_build
