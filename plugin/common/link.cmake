# The link-window framework, in the plug-in's core library: the tree node
# helper, the link window of the three trees (BaseLnkConfig.cpp is listed by
# the core itself), the base rules and command rules, board numbers and
# extended data.
target_sources(tarvic_plugin_core PRIVATE
  src/AppCtrlTreeViewNode.cpp
  src/BaseCommandRules.cpp
  src/BaseLnkConfigDispatch.cpp
  src/BaseLnkConfigNodes.cpp
  src/BaseRuleCommandUpload.cpp
  src/BaseRules.cpp
  src/DeviceNumbers.cpp
  src/FileExistDialog.cpp
  src/LinkSeams.cpp
  src/LinkStrings.cpp)

if(BUILD_TESTING)
  tarvic_add_test(plugin_link_tests
    SOURCES
      tests/link/LinkTestSupport.cpp
      tests/link/TreeViewNodeTest.cpp
      tests/link/LinkWindowTest.cpp
      tests/link/BaseRulesTest.cpp
      tests/link/DeviceNumbersTest.cpp
      tests/link/DispatchTest.cpp
      tests/link/CommandRulesTest.cpp
      tests/link/LibraryAddTest.cpp
      ${PROJECT_SOURCE_DIR}/platform/ui/tests/LeakSuppressions.cpp
    LIBS tarvic_plugin_core)
endif()

if(TARVIC_BENCHMARKS)
  tarvic_add_benchmark(plugin_link_benchmark
    SOURCES bench/LinkWindowBench.cpp ${PROJECT_SOURCE_DIR}/platform/ui/tests/LeakSuppressions.cpp
    LIBS tarvic_plugin_core)
endif()
