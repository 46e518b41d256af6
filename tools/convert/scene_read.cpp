#include "tools/convert/scene_read.h"

#include <cctype>

#include "platform/printable_text.h"
#include "wzr/text/scene_file.h"

SceneFormC scene_form_of_path(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return SceneFormC::plain;
  }
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension == "wzr" ? SceneFormC::wzr : SceneFormC::plain;
}

std::unique_ptr<WzrSceneC> read_scene_model(const std::string& path, SceneFormC& form,
                                            const ConvertOptionsC&,
                                            std::vector<std::string>& messages,
                                            std::vector<std::string>&, std::string& error) {
  if (form == SceneFormC::by_extension) {
    form = scene_form_of_path(path);
  }
  SceneFileC reader;
  const bool read = reader.load_file(path.c_str(), nullptr);
  messages = reader.get_messages();
  if (!read) {
    error = korv::printable_text(path) + ": " +
            (messages.empty() ? std::string("cannot be read") : messages.front());
    return nullptr;
  }
  if (!reader.holds_scene()) {
    error = korv::printable_text(path) + ": holds no scene text";
    return nullptr;
  }
  return reader.take_scene();
}
