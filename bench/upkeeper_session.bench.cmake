quill_bench(bench_vantor_packets SOURCES bench_vantor_packets.cpp LIBS upkeeper_session_core)
if(TARGET bench_vantor_packets)
  target_include_directories(bench_vantor_packets PRIVATE ${CMAKE_SOURCE_DIR}/upkeeper/session/tests)
endif()
