# Helpers shared by every folder's CMakeLists.txt.

# korv_library(NAME [STATIC] LINKS a b ...) : a library from every .cpp below the
# current folder. Includes are written from the source root ("animation/math/vector3.h").
function(korv_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# korv_plugin(NAME SOURCES... LINKS ...) : a loadable module NAME.so in bin/, built
# with hidden visibility so only its exported entry points are seen. It uses the SDL of
# the program that loads it (demo carries SDL inside itself and exports it), so its
# dependency on the SDL library file is taken out once it is linked.
function(korv_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-z,defs)
  find_program(KORV_PATCHELF patchelf REQUIRED)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${KORV_PATCHELF} --remove-needed libSDL2-2.0.so.0 $<TARGET_FILE:${name}>
    VERBATIM)
endfunction()

# korv_test(NAME SOURCES... LINKS ... [LOCK RESOURCE] [LABELS ...] [ENV ...]) : one
# GoogleTest executable registered with CTest; tests that hold the same LOCK never run
# at the same time. Its LABELS (see tests/CMakeLists.txt) let `ctest -L LABEL` pick it,
# and the target korv_tests_LABEL builds every program of a label.
function(korv_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LINKS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(KORV_SANITIZE)
    # SDL's offscreen driver unloads libEGL when it quits, and Mesa's driver with it, so
    # the memory Mesa keeps for the process (suppressed by library name in lsan.supp)
    # would be reported as an unknown module's. Holding libEGL keeps the names.
    target_link_options(${name} PRIVATE -Wl,--no-as-needed -lEGL -Wl,--as-needed)
  endif()
  target_compile_definitions(${name} PRIVATE
    KORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORV_BIN_DIR="${KORV_BIN_DIR}")
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  # Scratch files go under the build folder, so test runs of two checkouts never share them.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-tmp)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST ${lock})
  set(environment "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg;TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp/;${ARG_ENV}")
  set(labels)
  if(ARG_LABELS)
    list(REMOVE_DUPLICATES ARG_LABELS)
    foreach(label IN LISTS ARG_LABELS)
      set_property(GLOBAL APPEND PROPERTY KORV_TESTS_LABELED_${label} ${name})
      set_property(GLOBAL APPEND PROPERTY KORV_TEST_LABELS ${label})
    endforeach()
    set(labels " LABELS \"${ARG_LABELS}\"")
  endif()
  # The environment and the labels are given to the discovered tests once CTest has read
  # them (NAME_TESTS lists them): gtest_discover_tests would split a list-valued property
  # into pieces and lose all but its first entry.
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties_file}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\"${labels})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# korv_folder_tests(LINKS ... [FOLDER path] [FLAT] [EXCLUDE regex...] [DEPENDS targets...]
#                   [LABELS ...] [READER regex...] [GL regex...] [SLOW regex...] [OUT variable]) :
# every *_test.cpp below FOLDER (the current one by default; only in it with FLAT) becomes one
# korv_test, named after its path below tests/ ("engine/chunk/x_test.cpp" makes
# engine_chunk_x_test). LABELS go to every one of them; a test whose path below the
# current folder matches a READER, GL or SLOW expression also gets that label, and one
# that matches an EXCLUDE expression is left to a folder of its own. OUT
# receives the names, for what only some of them need.
function(korv_folder_tests)
  cmake_parse_arguments(ARG "FLAT" "OUT;FOLDER" "LINKS;DEPENDS;LABELS;READER;GL;SLOW;EXCLUDE"
                        ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDER)
    set(folder ${ARG_FOLDER})
  endif()
  if(ARG_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  endif()
  list(SORT sources)
  set(names)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${source})
    file(RELATIVE_PATH local ${folder} ${source})
    set(excluded FALSE)
    foreach(pattern IN LISTS ARG_EXCLUDE)
      if(local MATCHES "${pattern}")
        set(excluded TRUE)
      endif()
    endforeach()
    if(excluded)
      continue()
    endif()
    string(REGEX REPLACE "\\.cpp$" "" name ${rel})
    string(REPLACE "/" "_" name ${name})
    set(labels ${ARG_LABELS})
    foreach(label reader gl slow)
      string(TOUPPER ${label} key)
      foreach(pattern IN LISTS ARG_${key})
        if(local MATCHES "${pattern}")
          list(APPEND labels ${label})
        endif()
      endforeach()
    endforeach()
    korv_test(${name} SOURCES ${source} LINKS ${ARG_LINKS} LABELS ${labels})
    if(ARG_DEPENDS)
      add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    list(APPEND names ${name})
  endforeach()
  if(ARG_OUT)
    set(${ARG_OUT} ${names} PARENT_SCOPE)
  endif()
endfunction()

# korv_label_targets() : after every test is made, korv_tests_LABEL builds the programs
# that `ctest -L LABEL` runs.
function(korv_label_targets)
  get_property(labels GLOBAL PROPERTY KORV_TEST_LABELS)
  if(labels)
    list(REMOVE_DUPLICATES labels)
  endif()
  foreach(label IN LISTS labels)
    get_property(programs GLOBAL PROPERTY KORV_TESTS_LABELED_${label})
    add_custom_target(korv_tests_${label})
    add_dependencies(korv_tests_${label} ${programs})
  endforeach()
endfunction()
