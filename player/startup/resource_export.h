// demo's export switches: the bundle's modules, document and music written out as
// files in the folder of the program's own path (argv[0]; the current folder when it
// names none). A missing resource or a file that cannot be written ends the process
// with "<resource> failed to be exported." and exit code 1.
#pragma once

#include <string>

// The folder part of a program path, with its trailing '/'; "" when there is none.
std::string program_folder(const std::string& program_path);

// "/ed": fmod.so, wzr.so, img.so, jp2.so, png2.so.
void export_modules(const std::string& program_path);
// "/em": demo.dmo, then music.mp3.
void export_data(const std::string& program_path);
