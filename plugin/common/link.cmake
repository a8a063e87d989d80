# The link-window framework: the tree node helper, the link window of the
# three trees, the base rules and command rules, board numbers and extended
# data. A static library the plug-in links; the plug-in's global state
# supplies what LinkServices.h declares.
add_library(tarvic_plugin_link STATIC
  src/AppCtrlTreeViewNode.cpp
  src/BaseCommandRules.cpp
  src/BaseLnkConfig.cpp
  src/BaseLnkConfigDispatch.cpp
  src/BaseLnkConfigNodes.cpp
  src/BaseRuleCommandUpload.cpp
  src/BaseRules.cpp
  src/DeviceNumbers.cpp
  src/FileExistDialog.cpp
  src/LinkSeams.cpp
  src/LinkStrings.cpp)
target_include_directories(tarvic_plugin_link PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(tarvic_plugin_link PUBLIC tarvic_plugin_common Vantor tarvicplatform tarvicplatformui
  tarvic_sysparam)

if(BUILD_TESTING)
  tarvic_add_test(plugin_link_tests
    SOURCES
      tests/link/FakeGlobals.cpp
      tests/link/TreeViewNodeTest.cpp
      tests/link/LinkWindowTest.cpp
      tests/link/BaseRulesTest.cpp
      tests/link/DeviceNumbersTest.cpp
      tests/link/DispatchTest.cpp
      tests/link/CommandRulesTest.cpp
      tests/link/LibraryAddTest.cpp
    LIBS tarvic_plugin_link)
endif()

if(TARVIC_BENCHMARKS)
  tarvic_add_benchmark(plugin_link_benchmark
    SOURCES bench/LinkWindowBench.cpp tests/link/FakeGlobals.cpp LIBS tarvic_plugin_link)
  target_include_directories(plugin_link_benchmark PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/link)
endif()
