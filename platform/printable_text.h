// Text that came from a file, made safe to print on a terminal or in a log line: a
// name in a scene file or a damaged record may hold escape sequences or NULs that
// would otherwise reach the terminal raw. Every message that quotes outside text
// passes it through one of these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korv {

// Printable ASCII and valid UTF-8 stay as they are; every other byte (control
// characters, DEL, bytes of broken UTF-8) becomes \n, \t, \r, \\ or \xHH.
std::string printable_text(std::string_view text);

// Bytes shown as lower-case hex pairs separated by blanks, at most max_bytes of them
// followed by "..." when there are more: for records that are not text at all.
std::string hex_bytes(const void* data, std::size_t size, std::size_t max_bytes = 32);

}  // namespace korv
