// Finds the file that a name written inside a file means: a scene file's textures and
// custom attribute maps, a project text's files. Such names come from other machines
// (Windows separators, drive letters, the exporter's own folders) and from strangers,
// so they are only ever looked up inside the folders the user chose (the project's
// folder, the scene file's folder) and their sub-folders; a name that is absolute or
// climbs out with ".." is never read where it points.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A scene file's name for a texture: taken relative to each of folders in turn,
// ignoring case, then with ever fewer leading folders, down to the file name alone.
// An absolute name or one that climbs out of the folders is looked up the same way,
// never where it points. A name without an extension also finds a file of that name
// with one ("maps/wall" finds maps/wall.png; several: the first in name order). Only
// regular files are found, named under the folder that holds them as that folder was given.
// extensions (lower case, without the dot), when given, are the ones a file found for a
// name without an extension may have: those of the pictures that can be read.
std::optional<std::filesystem::path> find_texture(const std::string& written,
                                                  const std::vector<std::filesystem::path>& folders,
                                                  const std::vector<std::string>& extensions = {});

// A project text's path: the path under the project's folder when it stays inside it
// (it need not exist); an absolute path or one that climbs out is looked up by its file
// name inside the folder as find_texture does, and is nullopt when it is not there.
std::optional<std::filesystem::path> find_project_file(const std::string& written,
                                                       const std::filesystem::path& project_folder);

// The file name of a written name: what follows its last separator ("/" or "\\").
std::string written_file_name(const std::string& written);

// True when written names a place outside the folder it is read from: absolute, with a
// drive letter, or climbing out with "..".
bool leaves_folder(const std::string& written);
