# Shared build settings and the small helpers every folder uses.
#
# Layers are kept by the build: a library's only public include directory is a root of its own in
# the build tree, holding a link to the library's folder at its path from the top
# (include/<target>/platform/ui/canvas -> platform/ui/canvas), so includes stay root-relative
# ("platform/ui/canvas/TColor.h") and a target sees the headers of exactly the libraries it links.

add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${MARROWIND_WERROR}>:-Werror>)
if(MARROWIND_SANITIZE)
  # The vptr check alone may go on after a report (halt_on_error=1, set for every test, still stops
  # at the first): it probes memory through a pipe, so a server run out of descriptors on purpose
  # sees every object as having an invalid vptr, and a test of that runs it with halt_on_error=0.
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined -fsanitize-recover=vptr)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()
if(MARROWIND_TSAN)
  if(MARROWIND_SANITIZE)
    message(FATAL_ERROR "MARROWIND_TSAN and MARROWIND_SANITIZE exclude each other")
  endif()
  # -Wno-tsan: GCC notes that ThreadSanitizer does not model the fences of Boost.Asio's handler
  # invocation (a system header); the scheduler's mutexes order those handlers anyway.
  target_compile_options(project_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  target_link_options(project_options INTERFACE -fsanitize=thread)
endif()
if(MARROWIND_FUZZ)
  # The libraries a fuzz target links are instrumented too, or libFuzzer would see no coverage in them.
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# Where extensions for webhost are installed: a folder of their own, as they are loaded, not linked.
set(PROJECT_EXTENSION_DIR ${CMAKE_INSTALL_LIBDIR}/marrowind)

# project_include_root(target PUBLIC|PRIVATE|INTERFACE [files...]): gives target the include root
# that exposes the folder being configured, or only the given files of it, and nothing else.
function(project_include_root target scope)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(links ${folder})
  if(ARGN)
    list(TRANSFORM ARGN PREPEND ${folder}/ OUTPUT_VARIABLE links)
  endif()
  foreach(link IN LISTS links)
    get_filename_component(parent ${root}/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(REMOVE ${root}/${link})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${link} ${root}/${link} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# project_add_library(name [STATIC|SHARED|INTERFACE] SOURCES ... LIBS ... [HEADERS ...]): a library
# of the folder being configured; it exposes that folder's headers (an interface library with
# HEADERS: only those) and links LIBS publicly.
function(project_add_library name)
  cmake_parse_arguments(ARG "STATIC;SHARED;INTERFACE" "" "SOURCES;LIBS;HEADERS" ${ARGN})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE ${ARG_SOURCES} ${ARG_HEADERS})
    project_include_root(${name} INTERFACE ${ARG_HEADERS})
    target_link_libraries(${name} INTERFACE project_options ${ARG_LIBS})
    return()
  endif()
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  project_include_root(${name} PUBLIC)
  target_link_libraries(${name} PUBLIC project_options ${ARG_LIBS})
endfunction()

# project_add_program(name [WINDOWED] SOURCES ... LIBS ...): a program that `make run APP=name` can
# start and `make install` installs. A windowed program carries its icon, packaging/icons/<name>.svg,
# as the resource ":/icons/<name>.svg", and gets a desktop entry and the icon installed.
function(project_add_program name)
  cmake_parse_arguments(ARG "WINDOWED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  project_include_root(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY PROJECT_PROGRAMS ${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(ARG_WINDOWED)
    set(icon ${PROJECT_SOURCE_DIR}/packaging/icons/${name}.svg)
    qt_add_resources(${name} ${name}_icon PREFIX /icons BASE ${PROJECT_SOURCE_DIR}/packaging/icons FILES ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    set_property(GLOBAL APPEND PROPERTY PROJECT_WINDOWED_PROGRAMS ${name})
  endif()
endfunction()

# The test programs marked THREADED: the ThreadSanitizer tree builds them (target threaded_tests)
# and runs them (ctest -L threaded).
if(BUILD_TESTING)
  add_custom_target(threaded_tests)
endif()

# project_add_test(name SOURCES ... LIBS ... [GUI] [THREADED] [TIMEOUT s] [ENV VAR=value ...]): a
# GoogleTest program whose cases CTest lists one by one as <name>.<Suite>.<Case>. GUI tests get a
# main() that creates the application object, and run on Qt's offscreen platform. THREADED marks a
# program whose code under test runs threads. Nothing without BUILD_TESTING.
function(project_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI;THREADED" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  project_include_root(${name} PRIVATE)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS} ui_test_main GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  set(env "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp"
          "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1" ${ARG_ENV})
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # The environment goes in through the test launcher, so that the listing of the cases (run by
  # CTest before the tests, not at build time: under the sanitizers it is slow) sees it too;
  # GoogleTest's PROPERTIES cannot carry a list of variables.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${env}")
  set(timeout 60)
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  set(labels unit)
  if(ARG_THREADED)
    set(labels threaded)
    add_dependencies(threaded_tests ${name})
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${timeout} LABELS ${labels})
endfunction()

# project_add_screen_test(name SOURCES ... LIBS ...): a GUI test program run on the screens a
# windowed program must fit: 1920 x 1080 and 1280 x 800, each at scale factors 1, 1.5 and 2, as
# CTest cases <name>.<width>x<height>_at_<factor>. The scale factor has to be set before the
# application object exists, so each screen is a run of its own rather than a case of GoogleTest.
function(project_add_screen_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  project_include_root(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS} ui_test_main GTest::gmock)
  foreach(screen 1920x1080 1280x800)
    string(REPLACE "x" ";" sides ${screen})
    list(GET sides 0 width)
    list(GET sides 1 height)
    set(config ${PROJECT_BINARY_DIR}/screens/${screen}.json)
    file(WRITE ${config} "{ \"windowFrameMargins\": true, \"screens\": [ { \"name\": \"screen\", "
      "\"x\": 0, \"y\": 0, \"width\": ${width}, \"height\": ${height} } ] }\n")
    foreach(factor 1 1.5 2)
      add_test(NAME ${name}.${screen}_at_${factor}
        COMMAND ${CMAKE_COMMAND} -E env
          "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp"
          "QT_QPA_PLATFORM=offscreen:configfile=${config}" "QT_SCALE_FACTOR=${factor}"
          $<TARGET_FILE:${name}>)
      set_tests_properties(${name}.${screen}_at_${factor} PROPERTIES TIMEOUT 120 LABELS unit)
    endforeach()
  endforeach()
endfunction()

# project_add_fuzzer(name SOURCES ... LIBS ...): a libFuzzer target, built only in the fuzz tree.
function(project_add_fuzzer name)
  if(NOT MARROWIND_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  project_include_root(${name} PRIVATE)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz/bin)
endfunction()

# project_add_bench(name SOURCES ... LIBS ...): a benchmark program that `make bench` runs.
function(project_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  project_include_root(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench/bin)
endfunction()

function(project_write_program_list)
  get_property(programs GLOBAL PROPERTY PROJECT_PROGRAMS)
  list(JOIN programs "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/programs.txt "${text}\n")
endfunction()
