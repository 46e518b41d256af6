// What korv edit reads from and writes to a parameter whatever its type: one to four
// numbers, a text or a file. The inspector's widgets, the keys and the short-form
// writer all go through these two functions rather than a switch over the seven
// parameter classes each.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class FileHandleC;
class ParameterBaseC;

struct EditValueC {
  std::array<float, 4> numbers{};
  int channels = 0;  // 1 to 4 for the number types, 0 for text and file
  std::string text;
  FileHandleC* file = nullptr;

  bool operator==(const EditValueC& other) const = default;
};

// The parameter's value at time (the parameter's own time: its effect's local time).
EditValueC read_value(ParameterBaseC* parameter, std::int32_t time);
// Sets it through the parameter's set_val (set_file): an animated parameter takes a key
// at time. Numbers beyond the value's channels are ignored.
void write_value(ParameterBaseC* parameter, std::int32_t time, const EditValueC& value);

// Channels a parameter of the type animates (0 for text and file).
int value_channels(std::int32_t type);
