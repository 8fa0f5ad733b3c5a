quill_bench(bench_flowplug SOURCES bench_flowplug.cpp LIBS flowplug_core quotenet_test_doubles)
if(TARGET bench_flowplug)
  target_include_directories(bench_flowplug PRIVATE ${CMAKE_SOURCE_DIR}/flowplug/tests ${CMAKE_SOURCE_DIR}/quotenet/tests
      ${CMAKE_SOURCE_DIR}/linklayer/tests)
endif()
