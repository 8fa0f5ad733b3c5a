quill_bench(bench_flowplug SOURCES bench_flowplug.cpp LIBS flowplug_core quotenet_test_doubles)
if(TARGET bench_flowplug)
  target_include_directories(bench_flowplug PRIVATE ${CMAKE_SOURCE_DIR}/flowplug/tests ${CMAKE_SOURCE_DIR}/quotenet/tests
      ${CMAKE_SOURCE_DIR}/linklayer/tests)
endif()
# The lists and the decision tools' windows on the offscreen platform.
quill_bench(bench_flowplug_tools SOURCES bench_flowplug_tools.cpp LIBS flowplug_core quotenet_test_doubles Qt6::Widgets)
if(TARGET bench_flowplug_tools)
  target_include_directories(bench_flowplug_tools PRIVATE ${CMAKE_SOURCE_DIR}/flowplug/tests ${CMAKE_SOURCE_DIR}/quotenet/tests
      ${CMAKE_SOURCE_DIR}/linklayer/tests)
endif()
