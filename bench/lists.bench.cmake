# The quote list: a market-wide reply merged, sorted and repainted, single
# pushes merged, and the indicator sort.
quill_bench(bench_lists SOURCES bench_lists.cpp LIBS termmain_lists Qt6::Widgets)
if(TARGET bench_lists)
  target_include_directories(bench_lists PRIVATE ${CMAKE_SOURCE_DIR}/termmain/session/tests)
  target_compile_definitions(bench_lists PRIVATE QUILL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
