# The fund page of the chart corners: a pushed fund-flow record through the
# composite to the page's invalidation, the T+0 page's paint and the
# behaviour panel's paint over 2,500 days.
quill_bench(bench_fundflow SOURCES bench_fundflow.cpp LIBS termmain_fundflow Qt6::Widgets)
if(TARGET bench_fundflow)
  target_include_directories(bench_fundflow PRIVATE ${CMAKE_SOURCE_DIR}/termmain/fundflow/tests
      ${CMAKE_SOURCE_DIR}/termmain/session/tests ${CMAKE_SOURCE_DIR}/termmain/indicators/tests
      ${CMAKE_SOURCE_DIR}/quotenet/tests)
  target_compile_definitions(bench_fundflow PRIVATE QUILL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
