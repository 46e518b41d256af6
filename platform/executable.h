// Where the running program lives: the player and the toolbox load their named modules
// from their own folder and scan the "plugins" folder beside it.
#pragma once

#include <string>

namespace korv {

// Absolute path of the running executable, symbolic links resolved; "" when unknown.
std::string executable_path();
// The folder of executable_path(); "" when unknown.
std::string executable_folder();

}  // namespace korv
