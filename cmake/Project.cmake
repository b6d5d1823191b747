# Shared build settings and the small helpers every folder uses.

add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${PROJECT_WERROR}>:-Werror>)
if(PROJECT_SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()
if(PROJECT_FUZZ)
  # The libraries a fuzz target links are instrumented too, or libFuzzer would see no coverage in them.
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# Where extensions for webhost are installed: a folder of their own, as they are loaded, not linked.
set(PROJECT_EXTENSION_DIR ${CMAKE_INSTALL_LIBDIR}/marrowind)

# project_add_library(name [STATIC|SHARED|INTERFACE] SOURCES ... LIBS ...)
function(project_add_library name)
  cmake_parse_arguments(ARG "STATIC;SHARED;INTERFACE" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE project_options ${ARG_LIBS})
    return()
  endif()
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC project_options ${ARG_LIBS})
endfunction()

# project_add_program(name [WINDOWED] SOURCES ... LIBS ...): a program that `make run APP=name` can
# start and `make install` installs. A windowed program carries its icon, packaging/icons/<name>.svg,
# as the resource ":/icons/<name>.svg", and gets a desktop entry and the icon installed.
function(project_add_program name)
  cmake_parse_arguments(ARG "WINDOWED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY PROJECT_PROGRAMS ${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(ARG_WINDOWED)
    set(icon ${CMAKE_SOURCE_DIR}/packaging/icons/${name}.svg)
    qt_add_resources(${name} ${name}_icon PREFIX /icons BASE ${CMAKE_SOURCE_DIR}/packaging/icons FILES ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/desktop/${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    set_property(GLOBAL APPEND PROPERTY PROJECT_WINDOWED_PROGRAMS ${name})
  endif()
endfunction()

# project_add_test(name SOURCES ... LIBS ... [GUI] [TIMEOUT s]): a GoogleTest program registered with
# CTest. GUI tests get a main() that creates the application object, and run on Qt's offscreen platform.
function(project_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS} ui_test_main GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  set(env "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp")
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# project_add_fuzzer(name SOURCES ... LIBS ...): a libFuzzer target, built only in the fuzz tree.
function(project_add_fuzzer name)
  if(NOT PROJECT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/bin)
endfunction()

# project_add_bench(name SOURCES ... LIBS ...): a benchmark program that `make bench` runs.
function(project_add_bench name)
  if(NOT PROJECT_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/bin)
endfunction()

function(project_write_program_list)
  get_property(programs GLOBAL PROPERTY PROJECT_PROGRAMS)
  list(JOIN programs "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/programs.txt "${text}\n")
endfunction()
