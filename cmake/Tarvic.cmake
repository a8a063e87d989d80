# Shared build helpers for the deliverables.

# Header-only helpers shared by the test and benchmark programs (include as "tarvic/...").
add_library(tarvic_test_support INTERFACE)
target_include_directories(tarvic_test_support INTERFACE ${CMAKE_SOURCE_DIR}/testsupport/include)

# tarvic_add_test(NAME SOURCES ... [LIBS ...])
# One GoogleTest executable; each test case becomes a CTest test.
function(tarvic_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tarvic_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests find their data through these definitions rather than the environment.
  target_compile_definitions(${name} PRIVATE
    TARVIC_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARVIC_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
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
