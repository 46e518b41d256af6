# The system libraries the code links, each as a target korv::NAME that links Debian's
# shared library, or its static library for a program whose KORV_SELF_CONTAINED
# property is ON (demo): such a program needs nothing beyond glibc, libstdc++, libgcc,
# libGL, the X11 and Wayland client libraries, ALSA and PulseAudio (the list korv check
# holds it to, bundle/desktop_libraries.cpp).

find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(X11 REQUIRED)

set(korv_static_dir /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})

# korv_system_library(NAME SHARED items... STATIC items...) : SHARED for every program,
# STATIC (archives and the system libraries they need) for a self-contained one.
function(korv_system_library name)
  cmake_parse_arguments(ARG "" "" "SHARED;STATIC" ${ARGN})
  add_library(korv_${name} INTERFACE)
  add_library(korv::${name} ALIAS korv_${name})
  set(self_contained "$<BOOL:$<TARGET_PROPERTY:KORV_SELF_CONTAINED>>")
  foreach(item IN LISTS ARG_SHARED)
    target_link_libraries(korv_${name} INTERFACE "$<$<NOT:${self_contained}>:${item}>")
  endforeach()
  foreach(item IN LISTS ARG_STATIC)
    target_link_libraries(korv_${name} INTERFACE "$<${self_contained}:${item}>")
  endforeach()
endfunction()

pkg_check_modules(KORV_PC_SDL REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(KORV_PC_FREETYPE REQUIRED IMPORTED_TARGET freetype2 fontconfig)
pkg_check_modules(KORV_PC_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KORV_PC_GLU REQUIRED IMPORTED_TARGET glu)
pkg_check_modules(KORV_PC_IMGUI REQUIRED IMPORTED_TARGET imgui)
find_package(ZLIB REQUIRED)

# The whole of SDL goes into a self-contained program, which exports it to the modules
# (they call SDL functions the program itself may not). Debian builds SDL with its X11,
# Wayland, ALSA and PulseAudio back ends linked, not opened at run time, so the static
# library brings those libraries as it is (docs/player.md says why each is on every
# desktop). Three it links are not sure to be there and are left out, with stand-ins
# that refuse in platform/static_link/: libsamplerate, libdecor (Wayland decorations
# drawn by the client) and libXss (the X screen saver extension).
korv_system_library(sdl2
  SHARED PkgConfig::KORV_PC_SDL
  STATIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${korv_static_dir}/libSDL2.a>"
         -lasound -lpulse-simple -lpulse -lX11 -lXext -lXcursor -lXi -lXfixes -lXrandr
         -ldrm -lgbm -lwayland-egl -lwayland-client -lwayland-cursor -lxkbcommon
         Threads::Threads ${CMAKE_DL_LIBS} -lrt -lm)
# SDL's own headers come from pkg-config either way; libdecor's header (which SDL's
# development package brings) gives the stand-ins their declarations.
pkg_check_modules(KORV_PC_LIBDECOR REQUIRED libdecor-0)
target_include_directories(korv_sdl2 INTERFACE ${KORV_PC_SDL_INCLUDE_DIRS}
                           ${KORV_PC_LIBDECOR_INCLUDE_DIRS})
korv_system_library(zlib SHARED ZLIB::ZLIB STATIC ${korv_static_dir}/libz.a)
korv_system_library(png SHARED PkgConfig::KORV_PC_PNG
  STATIC ${korv_static_dir}/libpng16.a korv::zlib -lm)
target_include_directories(korv_png INTERFACE ${KORV_PC_PNG_INCLUDE_DIRS})
korv_system_library(freetype SHARED PkgConfig::KORV_PC_FREETYPE
  STATIC ${korv_static_dir}/libfontconfig.a ${korv_static_dir}/libfreetype.a
         ${korv_static_dir}/libexpat.a ${korv_static_dir}/libbrotlidec.a
         ${korv_static_dir}/libbrotlicommon.a korv::png)
target_include_directories(korv_freetype INTERFACE ${KORV_PC_FREETYPE_INCLUDE_DIRS})
korv_system_library(glu SHARED PkgConfig::KORV_PC_GLU STATIC ${korv_static_dir}/libGLU.a)
korv_system_library(imgui SHARED PkgConfig::KORV_PC_IMGUI
  STATIC ${korv_static_dir}/libimgui.a ${korv_static_dir}/libstb.a)
target_include_directories(korv_imgui INTERFACE ${KORV_PC_IMGUI_INCLUDE_DIRS})
# libGL and libX11 are on every desktop: shared for every program.
add_library(korv_gl INTERFACE)
add_library(korv::gl ALIAS korv_gl)
target_link_libraries(korv_gl INTERFACE OpenGL::GL)
