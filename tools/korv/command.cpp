/*
 * Sorts the words after a command's name into positional words, option values and a help flag, and
 * gives commands one way to report failure. parse looks options up in the command's table and
 * appends what it finds to lists that has and value read later. It does not clear those lists
 * first, and on an error it returns false at once, with the words before the bad one already
 * stored. korv_fail and korv_usage_error squeeze their message through one_line and hand back the
 * exit code, so a command can report and return in one statement.
 */
#include "tools/korv/command.h"

#include <cstdio>
#include <cstring>

namespace {

const OptionSpecC* find_option(std::span<const OptionSpecC> options, const std::string& name) {
  for (const OptionSpecC& option : options) {
    if (name == option.name) {
      return &option;
    }
  }
  return nullptr;
}

// Messages name what the user typed; control characters would garble the one line.
std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  return out;
}

}  // namespace

bool CommandArgumentsC::parse(const std::vector<std::string>& words,
                              std::span<const OptionSpecC> options, std::string& error) {
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is too short to be an option and counts as positional; after "--" so does a word
    // such as "--form".
    if (options_ended || word.size() < 2 || word[0] != '-') {
      positional_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    // Parsing goes on after the help flag, so a bad option later in the line still makes parse
    // return false.
    if (word == "--help" || word == "-h") {
      help_ = true;
      continue;
    }
    // "-o" is the short form of an option named "o".
    const bool short_form = word.size() == 2 && word[1] != '-' &&
                            find_option(options, word.substr(1)) != nullptr;
    if (word.rfind("--", 0) != 0 && !short_form) {
      // A lone "-5" is a number, not an option.
      if (word.find_first_not_of("-0123456789") == std::string::npos) {
        positional_.push_back(word);
        continue;
      }
      error = "unknown option " + printable(word);
      return false;
    }
    // "--form=wzr" gives the name "form=wzr", which is then split into "form" and "wzr". "--form="
    // counts as having a value, the empty one, so the next word is not taken.
    std::string name = word.substr(short_form ? 1 : 2);
    std::string value;
    bool has_value = false;
    if (const std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      has_value = true;
    }
    const OptionSpecC* option = find_option(options, name);
    if (option == nullptr) {
      error = "unknown option --" + printable(name);
      return false;
    }
    if (option->argument == nullptr) {
      if (has_value) {
        error = "--" + name + " takes no value";
        return false;
      }
    } else if (!has_value) {
      if (i + 1 >= words.size()) {
        error = "--" + name + " needs a value (" + option->argument + ")";
        return false;
      }
      // The next word is the value whatever it looks like: "-o --help" stores "--help" as the
      // value of "o" and leaves the help flag alone.
      value = words[++i];
    }
    options_.emplace_back(name, value);
  }
  return true;
}

// A flag is stored with an empty value, so its pointer is still non-null.
bool CommandArgumentsC::has(const char* name) const { return value(name) != nullptr; }

const std::string* CommandArgumentsC::value(const char* name) const {
  // The last occurrence wins, as users expect from repeated options.
  for (auto it = options_.rbegin(); it != options_.rend(); ++it) {
    if (it->first == name) {
      return &it->second;
    }
  }
  return nullptr;
}

std::string one_line(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r') {
      // Adds no second blank after one: "a\r\nb" becomes "a b", and breaks at the start vanish.
      if (!line.empty() && line.back() != ' ') {
        line += ' ';
      }
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      // Text quoted from a file is escaped where it is quoted; a control character that
      // got through anyway never reaches the terminal raw.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      line += escaped;
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  return line;
}

int korv_fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "korv %s: %s\n", command, one_line(message).c_str());
  return KORV_EXIT_FAILED;
}

int korv_usage_error(const char* command, const std::string& message) {
  std::fprintf(stderr, "korv %s: %s (korv %s --help)\n", command, one_line(message).c_str(),
               command);
  return KORV_EXIT_USAGE;
}
