# The market replay: a whole level-2 day played a second a move, and the
# slider released across it.
quill_bench(bench_replay SOURCES bench_replay.cpp LIBS termmain_replay_core)
target_include_directories(bench_replay PRIVATE ${CMAKE_SOURCE_DIR}/termmain/session/replay/tests)
