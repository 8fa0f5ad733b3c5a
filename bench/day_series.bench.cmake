# The decision tools' first read of 5,300 stocks' day series from the local
# database (ex-rights, day bars, fund-flow and fund-behaviour days).
quill_bench(bench_day_series SOURCES bench_day_series.cpp LIBS termmain_session)
if(TARGET bench_day_series)
  target_include_directories(bench_day_series PRIVATE ${CMAKE_SOURCE_DIR}/termmain/session/tests)
endif()
