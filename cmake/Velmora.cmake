# Shared build rules: warnings, sanitizers, the version note and the program folder.

set(VL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports impossible overlaps inside std::string at -O2 (a known false positive).
  list(APPEND VL_WARNINGS -Wno-restrict)
endif()
if(VL_WERROR)
  list(APPEND VL_WARNINGS -Werror)
endif()

if(VL_FUZZ)
  # Coverage for libFuzzer in every object; only the fuzz targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set(VL_VERSION_NOTE_SOURCE ${CMAKE_BINARY_DIR}/generated/VersionNote.c)
configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionNote.c.in ${VL_VERSION_NOTE_SOURCE} @ONLY)

# Warnings for one of our targets.
function(vl_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VL_WARNINGS}>)
endfunction()

# An engine library: std C++, QtCore and QImage only. vl_check_engine_layers refuses one that
# reaches Qt Widgets.
function(vl_engine_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  vl_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY VL_ENGINE_TARGETS ${name})
endfunction()

# Fails the configure when an engine library links Qt Widgets, itself or through any library it
# links, and names the way it goes. Called once every target is declared.
function(vl_check_engine_layers)
  get_property(engines GLOBAL PROPERTY VL_ENGINE_TARGETS)
  foreach(engine IN LISTS engines)
    set(queue ${engine})
    set(seen "")
    string(MAKE_C_IDENTIFIER "${engine}" key)
    set(via_${key} "${engine}")
    while(queue)
      list(POP_FRONT queue current)
      if(current IN_LIST seen OR NOT TARGET ${current})
        continue()
      endif()
      list(APPEND seen ${current})
      string(MAKE_C_IDENTIFIER "${current}" key)
      set(path "${via_${key}}")
      get_target_property(type ${current} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(own ${current} LINK_LIBRARIES)
        if(own)
          list(APPEND links ${own})
        endif()
      endif()
      get_target_property(public ${current} INTERFACE_LINK_LIBRARIES)
      if(public)
        list(APPEND links ${public})
      endif()
      foreach(link IN LISTS links)
        if(link MATCHES "^\\$<LINK_ONLY:(.+)>$")
          set(link "${CMAKE_MATCH_1}")
        elseif(link MATCHES "^::@" OR link MATCHES "^\\$<")
          continue()
        endif()
        if(link MATCHES "^Qt[0-9]*::Widgets$")
          message(FATAL_ERROR "The engine library ${engine} links Qt Widgets (${path} -> ${link}); "
                              "engine code builds without them: move the window code to a window library.")
        endif()
        string(MAKE_C_IDENTIFIER "${link}" key)
        if(NOT DEFINED via_${key})
          set(via_${key} "${path} -> ${link}")
        endif()
        list(APPEND queue ${link})
      endforeach()
    endwhile()
  endforeach()
endfunction()

# A window library of a subsystem (Qt Widgets).
function(vl_window_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${name} PUBLIC Qt6::Widgets)
  vl_warnings(${name})
endfunction()

# A program of the suite: staged in the program folder and stamped with the version note.
function(vl_program name)
  add_executable(${name} ${ARGN} ${VL_VERSION_NOTE_SOURCE})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VL_DIST_DIR}
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN"
    # The suite's library lies beside the program: no path of the build machine in the binary.
    BUILD_RPATH_USE_ORIGIN ON)
  vl_warnings(${name})
endfunction()

# A shared library of the suite, staged in the program folder with the version note.
function(vl_shared_library name)
  add_library(${name} SHARED ${ARGN} ${VL_VERSION_NOTE_SOURCE})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VL_DIST_DIR})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  vl_warnings(${name})
endfunction()

# A build tool, staged under tools/ of the program folder.
function(vl_tool name)
  add_executable(${name} ${ARGN} ${VL_VERSION_NOTE_SOURCE})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VL_DIST_DIR}/tools)
  vl_warnings(${name})
endfunction()

# A GoogleTest program registered with CTest. Tests run with their own HOME (see tests/support)
# and leave the staged program folder as it was (tests/CMakeLists.txt checks it). LOCKS names
# CTest resource locks its tests hold (a folder they share with other programs' tests).
function(vl_gtest name)
  cmake_parse_arguments(ARG "" "" "LOCKS" ${ARGN})
  set(locks "")
  if(ARG_LOCKS)
    set(locks RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE vltestsupport GTest::gtest GTest::gtest_main)
  vl_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    # One variable a property: a ";" in a value would split it when the tests are discovered.
    PROPERTIES ENVIRONMENT "VL_DIST_DIR=${VL_DIST_DIR}"
               ENVIRONMENT_MODIFICATION "VL_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}"
               FIXTURES_REQUIRED program_folder ${locks})
endfunction()

# A QtTest program for windows and controls, run on the offscreen platform.
function(vl_qtest name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets)
  vl_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VL_DIST_DIR=${VL_DIST_DIR};VL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    FIXTURES_REQUIRED program_folder)
endfunction()

# A QtTest program once more at twice the scale (QT_SCALE_FACTOR=2), as its windows are seen on
# a dense screen.
function(vl_qtest_twice_the_scale name)
  add_test(NAME ${name}_2x COMMAND ${name})
  set_tests_properties(${name}_2x PROPERTIES
    ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2;VL_DIST_DIR=${VL_DIST_DIR};VL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

function(vl_stage_zlib)
  get_filename_component(real ${ZLIB_LIBRARY} REALPATH)
  string(REGEX REPLACE "\\.so.*$" "" base ${real})
  file(GLOB candidates "${base}.so.[0-9]*")
  list(FILTER candidates EXCLUDE REGEX "\\.a$")
  list(GET candidates 0 shared)
  add_custom_command(OUTPUT ${VL_DIST_DIR}/zlibvl.so
    COMMAND ${CMAKE_COMMAND} -E copy ${shared} ${VL_DIST_DIR}/zlibvl.so
    DEPENDS ${shared} COMMENT "Staging zlibvl.so")
  add_custom_target(stage_zlib ALL DEPENDS ${VL_DIST_DIR}/zlibvl.so)
endfunction()

# Adds a source folder unless VL_SUBSYSTEMS leaves it out.
function(vl_add_folder dir)
  get_filename_component(name ${dir} NAME)
  if(VL_SUBSYSTEMS STREQUAL "ALL" OR name IN_LIST VL_SUBSYSTEMS OR name MATCHES "^(platform|kernel|support|tools|bench)$")
    add_subdirectory(${dir})
  endif()
endfunction()
