# The module names of engine/registry/module_list.h, read from it so that the build
# packs and waits for the same modules that demo loads and korv pack carries:
# KORV_SOUND_MODULES, KORV_PLUGIN_MODULES and KORV_MODULES (both, sound first).
file(STRINGS ${CMAKE_SOURCE_DIR}/engine/registry/module_list.h korv_module_list_lines
     REGEX "^#define KORV_(SOUND|PLUGIN)_MODULE_LIST")
foreach(kind SOUND PLUGIN)
  set(KORV_${kind}_MODULES)
  foreach(line IN LISTS korv_module_list_lines)
    if(line MATCHES "^#define KORV_${kind}_MODULE_LIST")
      string(REGEX MATCHALL "X\\([a-z0-9_]+\\)" entries "${line}")
      foreach(entry IN LISTS entries)
        string(REGEX REPLACE "X\\(([a-z0-9_]+)\\)" "\\1" module "${entry}")
        list(APPEND KORV_${kind}_MODULES ${module})
      endforeach()
    endif()
  endforeach()
  if(NOT KORV_${kind}_MODULES)
    message(FATAL_ERROR "engine/registry/module_list.h names no ${kind} module")
  endif()
endforeach()
set(KORV_MODULES ${KORV_SOUND_MODULES} ${KORV_PLUGIN_MODULES})
