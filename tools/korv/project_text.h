// Reading a project text for korv build: typed access to its JSON values, each mistake
// thrown as the JSON path where it is and what was expected there, and the wording of
// those messages (names quoted safely, the likely names when one matches nothing).
// Used by the builder's two forms and the document assembly they share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "animation/plugin/class_id.h"

namespace project_build {

using Json = nlohmann::ordered_json;

// One mistake in the project: where (a JSON path) and what was expected. Thrown inside
// the builder only and turned into the error line at its edge.
struct ProjectErrorC {
  std::string path;
  std::string message;
};

// Json::parse's value for text (a repeated member keeps its first place and takes its
// last value; a mistake throws Json::parse_error), with each object's members found
// through an index while it is read, so an object of many members reads in linear time.
Json parse_project_text(const std::string& text);

[[noreturn]] void fail(const std::string& path, const std::string& message);

std::string member_path(const std::string& path, const std::string& key);
std::string item_path(const std::string& path, std::size_t index);

// "a string", "an array of 3", ...: what a value is, for "expected X, found Y".
std::string kind_name(const Json& value);
bool same_ignoring_case(const std::string& a, const std::string& b);

// A name from a text or a module, quoted and safe to print.
std::string quoted(const std::string& text);
std::string quoted(const char* text);
// "A, B, C".
std::string joined(const std::vector<std::string>& names);
// "; did you mean \"X\"?" for the names that differ from name only in letter case, or "".
std::string likely_names(const std::string& name, const std::vector<std::string>& names);
// " (there are: A, B, C)", and the likely ones.
std::string name_choices(const std::string& name, const std::vector<std::string>& names,
                         const char* list_lead);
// A name without its surrounding blanks ("WZR 3D Scene " is stored so).
std::string trimmed(const std::string& text);
std::string trimmed(const char* text);

void expect(bool ok, const Json& value, const std::string& path, const char* expected);
const Json& object_at(const Json& value, const std::string& path);
const Json& array_at(const Json& value, const std::string& path);
// The member, or null when the object has none.
const Json* member(const Json& object, const char* key);
const Json& required(const Json& object, const char* key, const std::string& path);
// Only the members a form knows: a misspelt key is a mistake, not a silent default.
void check_keys(const Json& object, const std::string& path,
                std::initializer_list<const char*> known);

std::string text_at(const Json& value, const std::string& path);
// A text whose characters are the stored bytes (as the dump writes bytes above 127),
// shorter than a stored name may be.
std::string stored_text(const Json& value, const std::string& path);
double number_at(const Json& value, const std::string& path);
float float_at(const Json& value, const std::string& path);
std::int64_t integer_at(const Json& value, const std::string& path, std::int64_t min,
                        std::int64_t max);
std::int32_t int32_at(const Json& value, const std::string& path);
std::uint32_t uint32_at(const Json& value, const std::string& path);
std::int32_t int32_member(const Json& object, const char* key, const std::string& path);
// "0x18da039d" as the dump writes identifier halves.
std::uint32_t hex_at(const Json& value, const std::string& path);
ClassIdentifierC class_id_at(const Json& value, const std::string& path);
// One number when count is 1, else an array of count numbers.
std::vector<float> floats_at(const Json& value, const std::string& path, std::size_t count);
// [r, g, b] or [r, g, b, a]; alpha 1 when left out.
std::vector<float> colour_at(const Json& value, const std::string& path);

}  // namespace project_build
