# Repainting a full-screen grid of the quote lists.
quill_bench(bench_panels SOURCES bench_panels.cpp LIBS common_ui Qt6::Gui Qt6::Widgets)
if(TARGET bench_panels)
  target_include_directories(bench_panels PRIVATE ${CMAKE_SOURCE_DIR}/common/ui/tests)
endif()
