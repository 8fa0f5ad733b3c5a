quill_bench(bench_common SOURCES bench_common.cpp LIBS common)
