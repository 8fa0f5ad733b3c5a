# The pool tools (操盘精灵监控, 行业龙头, 化龙池): pushes through their
# tables and lists, and their workers over a market of 5,000 stocks.
quill_bench(bench_flow_pools SOURCES bench_flow_pools.cpp ${CMAKE_SOURCE_DIR}/flowplug/tests/flow_doubles.cpp
    LIBS flowplug_core termmain_session quotenet_test_doubles Qt6::Widgets)
if(TARGET bench_flow_pools)
  target_include_directories(bench_flow_pools PRIVATE ${CMAKE_SOURCE_DIR}/flowplug/tests ${CMAKE_SOURCE_DIR}/quotenet/tests
      ${CMAKE_SOURCE_DIR}/linklayer/tests ${CMAKE_SOURCE_DIR}/winport/tests ${CMAKE_SOURCE_DIR}/winport/ui/tests
      ${CMAKE_SOURCE_DIR}/termmain/session/tests ${CMAKE_SOURCE_DIR}/termmain/intraday/tests)
endif()
