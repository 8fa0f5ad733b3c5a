# The session store: the static-data rebuild, a market-wide quote push
# merged into the store and the stock-name parser.
quill_bench(bench_session SOURCES bench_session.cpp LIBS termmain_session)
target_include_directories(bench_session PRIVATE ${CMAKE_SOURCE_DIR}/termmain/session/tests)
target_compile_definitions(bench_session PRIVATE QUILL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
