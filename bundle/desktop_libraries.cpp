#include "bundle/desktop_libraries.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::string_view kDesktopLibraries[] = {
    // glibc
    "libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1", "libresolv.so.2",
    "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1",
    // GCC's run-time libraries
    "libstdc++.so.6", "libgcc_s.so.1",
    // OpenGL through the system's dispatch libraries, and Mesa's buffer manager
    "libGL.so.1", "libEGL.so.1", "libGLX.so.0", "libOpenGL.so.0", "libGLdispatch.so.0",
    "libgbm.so.1", "libdrm.so.2",
    // X11 client libraries, those GTK 3 and Mesa's GLX need
    "libX11.so.6", "libX11-xcb.so.1", "libxcb.so.1", "libXau.so.6", "libXdmcp.so.6",
    "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3", "libXrandr.so.2",
    "libXrender.so.1", "libXinerama.so.1", "libXxf86vm.so.1",
    // Wayland client libraries, with the keyboard maps they use (not libdecor, which
    // only some desktops install)
    "libwayland-client.so.0", "libwayland-cursor.so.0", "libwayland-egl.so.1",
    "libxkbcommon.so.0",
    // sound
    "libasound.so.2", "libpulse.so.0", "libpulse-simple.so.0",
};

}  // namespace

bool is_desktop_library(std::string_view name) {
  return std::find(std::begin(kDesktopLibraries), std::end(kDesktopLibraries), name) !=
         std::end(kDesktopLibraries);
}

bool is_player_provided_library(std::string_view name) { return name == "libSDL2-2.0.so.0"; }
