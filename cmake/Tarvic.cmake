# Shared build helpers for the deliverables.

# Header-only helpers shared by the test and benchmark programs (include as "tarvic/...").
add_library(tarvic_test_support INTERFACE)
target_include_directories(tarvic_test_support INTERFACE ${CMAKE_SOURCE_DIR}/testsupport/include)

# tarvic_discover_tests(NAME [TIMING filter] [PROPERTIES ...])
# Each test case of a GoogleTest executable becomes a CTest test. The cases TIMING names (a
# GoogleTest filter) measure the time the system takes, so they run alone (RUN_SERIAL, label
# "timing"): a machine busy with other tests would make them miss their bounds.
# The cases OWN_PROCESS names need a process of their own (label "own-process": they load a plug-in that
# keeps its state for the life of the process), so whole-program runs leave them out.
function(tarvic_discover_tests name)
  cmake_parse_arguments(T "" "TIMING;OWN_PROCESS" "PROPERTIES" ${ARGN})
  if(T_OWN_PROCESS)
    if(T_TIMING)
      message(FATAL_ERROR "tarvic_discover_tests(${name}): TIMING and OWN_PROCESS together are not supported")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_FILTER "${T_OWN_PROCESS}"
      PROPERTIES LABELS own-process ${T_PROPERTIES})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_FILTER "-${T_OWN_PROCESS}"
      PROPERTIES ${T_PROPERTIES})
    return()
  endif()
  if(T_TIMING)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_FILTER "-${T_TIMING}"
      PROPERTIES ${T_PROPERTIES})
    # AddressSanitizer's fake stacks (use-after-return checks) slow every call: not for timed cases.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_FILTER "${T_TIMING}"
      PROPERTIES RUN_SERIAL TRUE LABELS timing
      ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_stack_use_after_return=0" ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST PROPERTIES ${T_PROPERTIES})
  endif()
endfunction()

# tarvic_add_test(NAME SOURCES ... [LIBS ...] [TIMING filter] [PROPERTIES ...])
# One GoogleTest executable; each test case becomes a CTest test.
function(tarvic_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMING;OWN_PROCESS" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tarvic_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests find their data through these definitions rather than the environment.
  target_compile_definitions(${name} PRIVATE
    TARVIC_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARVIC_BINARY_DIR="${CMAKE_BINARY_DIR}")
  tarvic_discover_tests(${name} TIMING "${T_TIMING}" OWN_PROCESS "${T_OWN_PROCESS}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${T_PROPERTIES})
endfunction()

# tarvic_add_benchmark(NAME SOURCES ... [LIBS ...])
function(tarvic_add_benchmark name)
  if(NOT TARVIC_BENCHMARKS)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tarvic_test_support benchmark::benchmark benchmark::benchmark_main)
endfunction()

# tarvic_add_fuzzer(NAME SOURCES ... [LIBS ...] [CORPUS dir])
# A libFuzzer target (TARVIC_FUZZ builds only). Its seed corpus is kept in the repository,
# by default in <folder>/fuzz/corpus/<name>; "tarvic_fuzzers" builds them all and
# fuzz-targets.txt in the build folder lists each program with its corpus.
add_custom_target(tarvic_fuzzers)
function(tarvic_add_fuzzer name)
  if(NOT TARVIC_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT T_CORPUS)
    set(T_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  if(NOT IS_DIRECTORY ${T_CORPUS})
    message(FATAL_ERROR "fuzz target ${name}: no seed corpus in ${T_CORPUS}")
  endif()
  # In a tree that also builds the tests, the fuzz targets are linked only when asked for (tarvic_fuzzers).
  if(BUILD_TESTING)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${name} ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(tarvic_fuzzers ${name})
  set_property(GLOBAL APPEND PROPERTY TARVIC_FUZZERS "${name}|$<TARGET_FILE:${name}>|${T_CORPUS}")
endfunction()

function(tarvic_write_fuzzer_list)
  if(NOT TARVIC_FUZZ)
    return()
  endif()
  get_property(fuzzers GLOBAL PROPERTY TARVIC_FUZZERS)
  list(JOIN fuzzers "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${text}\n")
endfunction()

# Precompiled headers (TARVIC_PCH): most of a translation unit's time goes to the standard, Qt and
# GoogleTest headers, so each target precompiles the ones it can see once. Applied at the end of the
# configure step, when every target and its links are known.
set(TARVIC_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <functional> <map> <memory> <mutex> <set> <sstream> <string> <string_view> <thread> <vector>)
set(TARVIC_PCH_QTCORE <QByteArray> <QObject> <QString> <QStringList> <QTimer>)
set(TARVIC_PCH_QTWIDGETS <QApplication> <QColor> <QIcon> <QImage> <QPainter> <QPixmap> <QWidget>)
set(TARVIC_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# Qt modules a target compiles against: those it links, and those its linked targets pass on.
function(tarvic_qt_modules target out)
  set(found "")
  set(seen "")
  get_target_property(todo ${target} LINK_LIBRARIES)
  if(NOT todo)
    set(todo "")
  endif()
  while(todo)
    list(POP_FRONT todo lib)
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^Qt6::(Core|Gui|Widgets|Test)$")
      list(APPEND found ${CMAKE_MATCH_1})
    elseif(TARGET ${lib})
      get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND todo ${more})
      endif()
    endif()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(tarvic_apply_pch dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    if(NOT sources MATCHES "\\.cpp")
      continue()
    endif()
    set(headers ${TARVIC_PCH_STD})
    tarvic_qt_modules(${t} qt)
    if(qt)
      list(APPEND headers ${TARVIC_PCH_QTCORE})
    endif()
    if("Widgets" IN_LIST qt OR "Gui" IN_LIST qt)
      list(APPEND headers ${TARVIC_PCH_QTWIDGETS})
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs MATCHES "GTest::gtest")
      list(APPEND headers ${TARVIC_PCH_GTEST})
    endif()
    # Every target is C++ only.
    target_precompile_headers(${t} PRIVATE ${headers})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tarvic_apply_pch(${sub})
  endforeach()
endfunction()
