#include "platform/message_box.h"

#include <cstdio>
#include <string>

namespace korv {

void show_message_box(const char* text, const char* caption, MessageBoxIcon /*icon*/) {
  std::string line = caption != nullptr ? caption : "";
  line += ": ";
  for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    line += (*c == '\n' || *c == '\r') ? ' ' : *c;
  }
  // Trailing blanks from a text ending in line breaks say nothing.
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace korv
