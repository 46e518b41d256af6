/*
 * Decides whether a file may be read and whether the sizes it announces are believable.
 * read_input_file has inside_folder compare resolved paths, then reads under the size limit.
 * announced_counts_fit works separately, on bytes already in memory: it knows binary glTF by its
 * first bytes, OFF and PLY by those or the extension, and lets other formats pass.
 */
#include "tools/convert/scene_input.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "platform/file_bytes.h"
#include "platform/printable_text.h"

namespace {

// Makes path absolute, follows links and folds ".." away, so that two spellings of one place
// compare equal; the result is empty when no absolute path can be made, which inside_folder takes
// as a refusal.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) {
    return {};
  }
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

}  // namespace

bool inside_folder(const std::filesystem::path& folder, const std::string& path) {
  // A NUL inside path would end the name early at read_input_file's c_str(), so the file opened
  // would not be the one checked here.
  if (path.empty() || path.find('\0') != std::string::npos) {
    return false;
  }
  const std::filesystem::path base = resolved(folder);
  const std::filesystem::path target = resolved(path);
  if (base.empty() || target.empty()) {
    return false;
  }
  // Compared part by part, not as text: folder /a/scene must not match /a/scene2/x, though its
  // string is a prefix. The folder itself counts as inside.
  auto b = base.begin();
  auto t = target.begin();
  for (; b != base.end(); ++b, ++t) {
    if (b->empty()) {
      continue;  // the trailing empty part of a folder written with a final separator
    }
    if (t == target.end() || *b != *t) {
      return false;
    }
  }
  return true;
}

bool read_input_file(const std::filesystem::path& folder, const std::string& path,
                     std::string& bytes, std::string& error) {
  if (!inside_folder(folder, path)) {
    error = "\"" + korv::printable_text(path) + "\" lies outside the scene file's folder";
    return false;
  }
  korv::FileBytesC file;
  if (!file.read(path.c_str(), kOutsideSceneLimit)) {
    error = "\"" + korv::printable_text(path) + "\": " + file.error();
    return false;
  }
  bytes.assign(file.bytes());
  return true;
}

namespace {

// The words of text up to limit bytes, "#" comments left out.
std::vector<std::string_view> header_words(std::string_view text, std::size_t limit,
                                           std::size_t count) {
  // The words are views into text, valid as long as its bytes are; a "#" also ends a word, so
  // "12#n" gives "12".
  std::vector<std::string_view> words;
  text = text.substr(0, limit);
  std::size_t i = 0;
  while (i < text.size() && words.size() < count) {
    const char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') {
        ++i;
      }
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else {
      const std::size_t start = i;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
             text[i] != '\n' && text[i] != '#') {
        ++i;
      }
      words.push_back(text.substr(start, i - start));
    }
  }
  return words;
}

// Takes the whole word or fails: "12x", "-1" and a value beyond 64 bits are refused. A refused
// "12x" still leaves 12 in value, so callers must go by the result.
bool number(std::string_view word, std::uint64_t& value) {
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size();
}

std::string too_many(std::uint64_t count, const char* what, std::size_t size) {
  return "the file announces " + std::to_string(count) + " " + what + ", more than its " +
         korv::byte_size_text(size) + " can hold";
}

}  // namespace

bool announced_counts_fit(std::string_view bytes, const std::string& extension,
                          std::string& error) {
  const std::size_t size = bytes.size();
  if (bytes.substr(0, 4) == "glTF") {
    // Binary glTF: a 12-byte header (magic, version, length), then chunks of a length, a
    // type and the bytes; assimp sizes its buffer for the JSON chunk by its length alone.
    auto u32_at = [&](std::size_t at) -> std::uint64_t {
      // Little-endian, so the loop starts at the highest byte: 10 01 00 00 (hex) gives 0x110, or
      // 272. The unsigned char cast keeps bytes from 0x80 up from sign-extending.
      std::uint64_t v = 0;
      for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
      }
      return v;
    };
    if (size < 20) {
      error = "the binary glTF file is cut short (" + korv::byte_size_text(size) + ")";
      return false;
    }
    std::size_t at = 12;
    for (int chunk = 0; chunk < 2 && at + 8 <= size; ++chunk) {
      const std::uint64_t length = u32_at(at);
      // The loop condition keeps size - at - 8 from wrapping below zero. With 100 bytes and at 12,
      // a length of 80 fits and ends the loop with at 100; 81 is refused.
      if (length > size - at - 8) {
        error = "the binary glTF file announces a chunk of " + std::to_string(length) +
                " bytes, more than its " + korv::byte_size_text(size) + " hold";
        return false;
      }
      at += 8 + static_cast<std::size_t>(length);
    }
  }
  if (extension == ".off" || bytes.substr(0, 3) == "OFF" || bytes.substr(0, 4) == "COFF" ||
      bytes.substr(0, 4) == "NOFF") {
    // "OFF", then the vertex, face and edge counts; a vertex takes at least three
    // numbers and a face a count and three indices, each a digit and a space.
    const auto words = header_words(bytes, 4096, 3);
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    if (words.size() == 3 && number(words[1], vertices) && number(words[2], faces)) {
      // At six bytes a vertex and eight a face, 600 bytes can hold at most 100 vertices and 75
      // faces.
      if (vertices > size / 6) {
        error = too_many(vertices, "vertices", size);
        return false;
      }
      if (faces > size / 8) {
        error = too_many(faces, "faces", size);
        return false;
      }
    }
  }
  if (extension == ".ply" || bytes.substr(0, 4) == "ply\n" || bytes.substr(0, 5) == "ply\r\n") {
    // Every element of a list takes at least one byte per property, even in binary.
    const std::size_t end = bytes.find("end_header");
    const std::string_view header = bytes.substr(0, std::min(end, std::size_t{1} << 20));
    std::size_t at = 0;
    std::uint64_t pending = 0;
    std::uint64_t properties = 0;
    // Judges the element gathered so far, whose properties are all counted only when the next
    // element or the header's end comes. Dividing avoids an overflow of pending times properties:
    // 1000 bytes and 4 properties allow 250 elements.
    auto check = [&]() {
      if (pending > 0 && pending > size / std::max<std::uint64_t>(properties, 1)) {
        error = too_many(pending, "elements", size);
        return false;
      }
      return true;
    };
    while (at < header.size()) {
      std::size_t eol = header.find('\n', at);
      if (eol == std::string_view::npos) {
        eol = header.size();
      }
      const auto words = header_words(header.substr(at, eol - at), eol - at, 3);
      if (!words.empty() && words[0] == "element") {
        if (!check()) {
          return false;
        }
        pending = 0;
        properties = 0;
        if (words.size() == 3 && !number(words[2], pending)) {
          pending = 0;
        }
      } else if (!words.empty() && words[0] == "property") {
        ++properties;
      }
      at = eol + 1;
    }
    // No element line follows the last element, so it is checked here.
    if (!check()) {
      return false;
    }
  }
  return true;
}
