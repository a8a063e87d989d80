# Shared build helpers for the deliverables.

# Header-only helpers shared by the test and benchmark programs (include as "tarvic/...").
add_library(tarvic_test_support INTERFACE)
target_include_directories(tarvic_test_support INTERFACE ${CMAKE_SOURCE_DIR}/testsupport/include)

# Every test runs with a home of its own (HOME, the XDG folders, the registry store in a scratch folder):
# what it reads never depends on the user who runs it, and it writes nothing of theirs. Plain add_test
# commands start with it; the GoogleTest programs get it as their launcher.
set(TARVIC_OWN_HOME ${CMAKE_SOURCE_DIR}/scripts/own-home.sh)

# tarvic_discover_tests(NAME [TIMING filter] [PROPERTIES ...])
# Each test case of a GoogleTest executable becomes a CTest test. The cases TIMING names (a
# GoogleTest filter) measure the time the system takes, so they run alone (RUN_SERIAL, label
# "timing"): a machine busy with other tests would make them miss their bounds.
# The cases OWN_PROCESS names need a process of their own (label "own-process": they load a plug-in that
# keeps its state for the life of the process), so whole-program runs leave them out.
function(tarvic_discover_tests name)
  cmake_parse_arguments(T "" "TIMING;OWN_PROCESS" "PROPERTIES" ${ARGN})
  # The listing of the cases and each case run through it.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${TARVIC_OWN_HOME})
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
  target_compile_options(${name} PRIVATE ${TARVIC_TEST_FLAGS})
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

# Precompiled headers (TARVIC_PCH): much of a translation unit's time goes to the standard, Qt and
# GoogleTest headers. Targets of one kind (library or test, and the Qt modules they see) share one
# precompiled header, made by a small host target of that kind: the host defines no macro its users lack,
# so the compiler accepts the header for all of them. Other programs (the tools, the fuzz targets) have
# few sources and get none. Applied at the end of the configure step, when every target is known.
set(TARVIC_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <functional> <map> <memory> <mutex> <set> <sstream> <string> <string_view> <thread> <vector>)
set(TARVIC_PCH_QTCORE <QByteArray> <QObject> <QString> <QStringList> <QTimer>)
set(TARVIC_PCH_QTGUI <QColor> <QIcon> <QImage> <QPainter> <QPixmap>)
set(TARVIC_PCH_QTWIDGETS <QApplication> <QWidget>)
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
    # Qt6::Test is left out: it defines a macro per folder, and the shared headers do not use it.
    if(lib MATCHES "^Qt6::(Core|Gui|Widgets)$")
      list(APPEND found ${CMAKE_MATCH_1})
    elseif(TARGET ${lib})
      get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND todo ${more})
      endif()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The host of the shared header for targets of one kind ("lib" or "test") that see the Qt modules QT.
function(tarvic_pch_host kind qt out)
  string(REPLACE ";" "" suffix "${qt}")
  set(host tarvic_pch_${kind}${suffix})
  if(NOT TARGET ${host})
    set(src ${CMAKE_BINARY_DIR}/pch/${host}.cpp)
    file(GENERATE OUTPUT ${src} CONTENT "// Host of a shared precompiled header.\nint main() { return 0; }\n")
    set(headers ${TARVIC_PCH_STD})
    if(qt)
      list(APPEND headers ${TARVIC_PCH_QTCORE})
    endif()
    if("Widgets" IN_LIST qt OR "Gui" IN_LIST qt)
      list(APPEND headers ${TARVIC_PCH_QTGUI})
    endif()
    if("Widgets" IN_LIST qt)
      list(APPEND headers ${TARVIC_PCH_QTWIDGETS})
    endif()
    if(kind STREQUAL "test")
      # An executable, so that it is compiled as the test programs are (position-independent executable).
      add_executable(${host} EXCLUDE_FROM_ALL ${src})
      target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
      target_compile_options(${host} PRIVATE ${TARVIC_TEST_FLAGS})
      list(APPEND headers ${TARVIC_PCH_GTEST})
    else()
      add_library(${host} OBJECT ${src})
      set_target_properties(${host} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
    foreach(module IN LISTS qt)
      target_link_libraries(${host} PRIVATE Qt6::${module})
    endforeach()
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  set(${out} ${host} PARENT_SCOPE)
endfunction()

# The targets of a folder and the folders below it, but the hosts of the shared headers.
function(tarvic_tree_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  list(FILTER found EXCLUDE REGEX "^tarvic_pch_")
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tarvic_tree_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(tarvic_apply_pch dir)
  tarvic_tree_targets(${dir} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(sources ${t} SOURCES)
    if(NOT sources MATCHES "\\.cpp")
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs MATCHES "benchmark::")
      continue()
    elseif(type STREQUAL "EXECUTABLE" AND libs MATCHES "GTest::gtest")
      set(kind test)
      # Also for test programs made without tarvic_add_test: the shared header was compiled with these.
      target_compile_options(${t} PRIVATE ${TARVIC_TEST_FLAGS})
    elseif(type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      set(kind lib)
    else()
      continue()
    endif()
    tarvic_qt_modules(${t} qt)
    tarvic_pch_host(${kind} "${qt}" host)
    target_precompile_headers(${t} REUSE_FROM ${host})
  endforeach()
endfunction()

# Unity builds (TARVIC_UNITY, on in the test trees): each library and test program compiles its sources in
# batches, one translation unit per batch. Under the sanitizers and at -O0 much of a unit's time goes to the
# inline code and templates of the headers it includes, emitted again in every unit; a batch emits them
# once. The batches stay small enough that the last ones do not leave a core idle at the end of a build.
# A source that must stay alone (its own definitions, or names it cannot share) is marked
# SKIP_UNITY_BUILD_INCLUSION where it is declared; sources with their own compile definitions stay alone
# anyway.
set(TARVIC_UNITY_LIB_BATCH 16)
set(TARVIC_UNITY_TEST_BATCH 16)
function(tarvic_apply_unity dir)
  tarvic_tree_targets(${dir} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND libs MATCHES "GTest::gtest")
      set(batch ${TARVIC_UNITY_TEST_BATCH})
    else()
      set(batch ${TARVIC_UNITY_LIB_BATCH})
    endif()
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endforeach()
endfunction()

# Each source the release compiles, compiled alone as the release compiles it (TARVIC_CHECK_ALONE, on where
# batches or precompiled headers are): a batch lets a source use what an earlier source of its batch
# declares or includes, and the precompiled header supplies standard and Qt headers a source may not
# include. The release has neither, and its definitions differ (no test hooks or logs). So a tree of the
# release's configuration is made beside this one (scripts/release-cmake-args.sh) and each of its compile
# commands runs here with -fsyntax-only: no object, only the parse, the errors and the warnings. Each check
# keeps a stamp and the compiler's list of headers, so a later build checks again only what changed.
# The release's tree is only configured, never built: the check needs none of its outputs.
function(tarvic_check_sources_alone)
  set(release ${CMAKE_BINARY_DIR}/release-alone)
  execute_process(
    COMMAND bash -c "source \"$1/scripts/release-cmake-args.sh\" && \"$2\" -S \"$1\" -B \"$3\" \"\${release_cmake_args[@]}\" -DTARVIC_CHECK_ALONE=OFF"
      configure ${CMAKE_SOURCE_DIR} ${CMAKE_COMMAND} ${release}
    OUTPUT_FILE ${release}.log ERROR_FILE ${release}.log RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the release's configuration for the check of sources alone failed: see ${release}.log")
  endif()
  # CMake writes one field per line; a command is a shell line inside a JSON string.
  file(STRINGS ${release}/compile_commands.json lines REGEX "^  \"(directory|command|file)\": ")
  string(ASCII 1 backslash)
  set(stamps "")
  set(keys "")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  \"directory\": \"(.*)\",?$")
      set(dir "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  \"command\": \"(.*)\",?$")
      set(cmd "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  \"file\": \"(.*)\",?$")
      set(src "${CMAKE_MATCH_1}")
      # Sources the release's build writes itself (resources) are not ours to check.
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${src}" NORMALIZE in_tree)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${src}" NORMALIZE in_build)
      if(NOT in_tree OR in_build)
        continue()
      endif()
      string(REPLACE "\\\\" "${backslash}" cmd "${cmd}")
      string(REPLACE "\\\"" "\"" cmd "${cmd}")
      string(REPLACE "${backslash}" "\\" cmd "${cmd}")
      separate_arguments(args UNIX_COMMAND "${cmd}")
      list(FIND args -o at)
      if(at GREATER -1)
        math(EXPR next "${at} + 1")
        list(REMOVE_AT args ${at} ${next})
      endif()
      # A source that two targets compile with the same command is checked once.
      string(MD5 key "${args}")
      if(key IN_LIST keys)
        continue()
      endif()
      list(APPEND keys ${key})
      cmake_path(RELATIVE_PATH src BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE name)
      if(name IN_LIST names)
        string(SUBSTRING ${key} 0 8 key)
        set(stamp ${CMAKE_BINARY_DIR}/alone/${name}.${key}.checked)
      else()
        set(stamp ${CMAKE_BINARY_DIR}/alone/${name}.checked)
      endif()
      list(APPEND names ${name})
      # Through the compiler cache as the build's compiles: a check another clone made is not made again.
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${args} -fsyntax-only -MD -MT ${stamp} -MF ${stamp}.d
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${src} DEPFILE ${stamp}.d WORKING_DIRECTORY ${dir}
        COMMENT "Compiling alone as the release does: ${name}" VERBATIM)
      list(APPEND stamps ${stamp})
    endif()
  endforeach()
  # Not part of the build: the test command runs it beside the tests (scripts/run-tests.sh).
  add_custom_target(tarvic_sources_alone DEPENDS ${stamps})
endfunction()
