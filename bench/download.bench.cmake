# The download manager and the information mines: a batch part of day
# K-lines into the local database, and an index file of 2,000 items read
# and sorted. The full download of the loopback market into a fresh local
# database and the decision tools' first 计算 after it, today and on a past
# trading day of the market (bench_full_download).
quill_bench(bench_download SOURCES bench_download.cpp bench_full_download.cpp
    ${CMAKE_SOURCE_DIR}/flowplug/tests/flow_doubles.cpp
    LIBS termmain_download flowplug_core termmain_session quotenet_test_doubles peer_process market Qt6::Widgets)
if(TARGET bench_download)
  target_include_directories(bench_download PRIVATE ${CMAKE_SOURCE_DIR}/termmain/session/download/tests
      ${CMAKE_SOURCE_DIR}/termmain/session/dialogs/tests ${CMAKE_SOURCE_DIR}/termmain/session/tests
      ${CMAKE_SOURCE_DIR}/flowplug/tests ${CMAKE_SOURCE_DIR}/quotenet/tests ${CMAKE_SOURCE_DIR}/linklayer/tests
      ${CMAKE_SOURCE_DIR}/winport/tests ${CMAKE_SOURCE_DIR}/winport/ui/tests)
  target_compile_definitions(bench_download PRIVATE QUILL_BIN_DIR="${QUILL_BIN_DIR}"
      QUILL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(bench_download flowplug linklayer quotenet signcentre quoteserver termmain_artwork)
endif()
