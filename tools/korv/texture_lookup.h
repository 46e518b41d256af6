// Finds the texture file a scene file names, written as real exports write it: with
// Windows separators and drive letters, often from the exporting machine's folders.
// The name is taken relative to the scene's folder and each of its parents, ignoring
// case, then with ever fewer leading folders, down to the file name alone. The file
// found is only ever read as an image.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

std::optional<std::filesystem::path> find_texture(const std::string& written,
                                                  const std::filesystem::path& scene_folder);
