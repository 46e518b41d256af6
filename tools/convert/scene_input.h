// The files a scene file of an outside format brings along (glTF buffers, OBJ material
// libraries, ...): read only from inside the scene file's folder and its sub-folders,
// each bounded in size, whatever path the file writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

// Scene files of outside formats, and every file they bring along, larger than this are
// refused before a byte is parsed.
inline constexpr korv::FileLimitC kOutsideSceneLimit{std::uint64_t{512} << 20, "a scene file"};

// True when path (relative to the current folder, symbolic links followed) lies inside
// folder.
bool inside_folder(const std::filesystem::path& folder, const std::string& path);

// The whole file at path when it lies inside folder and within kOutsideSceneLimit; false
// with error set (naming the file) otherwise.
bool read_input_file(const std::filesystem::path& folder, const std::string& path,
                     std::string& bytes, std::string& error);

// Some of assimp's readers size their lists by the counts a file announces before they
// look at the rest (OFF, PLY): a few bytes then ask for gigabytes. False with error set
// when bytes (the whole file; extension lower case with its dot) announce more elements
// than they can hold.
bool announced_counts_fit(std::string_view bytes, const std::string& extension, std::string& error);
