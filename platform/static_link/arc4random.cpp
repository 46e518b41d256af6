// A self-contained program links expat (under fontconfig) from its static library, which
// was built against a newer glibc and takes its hash salt from arc4random_buf, a call
// the older glibc of the desktops the player must run on lacks. This one fills the
// buffer from the kernel through getrandom, which those desktops have, so the program
// asks nothing of glibc newer than it must.
#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void arc4random_buf(void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t got = getrandom(bytes, size, 0);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      // Without the kernel's randomness there is none to give: the call cannot fail.
      std::abort();
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
}
