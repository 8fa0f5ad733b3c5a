# The download manager and the information mines: a batch part of day
# K-lines into the local database, and an index file of 2,000 items read
# and sorted.
quill_bench(bench_download SOURCES bench_download.cpp LIBS termmain_download)
target_include_directories(bench_download PRIVATE ${CMAKE_SOURCE_DIR}/termmain/session/download/tests
    ${CMAKE_SOURCE_DIR}/termmain/session/dialogs/tests)
