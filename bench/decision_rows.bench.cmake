quill_bench(bench_decision_rows SOURCES bench_decision_rows.cpp
    LIBS flowplug_core termmain_session quotenet_test_doubles Qt6::Widgets)
if(TARGET bench_decision_rows)
  target_include_directories(bench_decision_rows PRIVATE ${CMAKE_SOURCE_DIR}/flowplug/tests
      ${CMAKE_SOURCE_DIR}/quotenet/tests ${CMAKE_SOURCE_DIR}/linklayer/tests ${CMAKE_SOURCE_DIR}/common/ui/tests
      ${CMAKE_SOURCE_DIR}/winport/tests)
endif()
