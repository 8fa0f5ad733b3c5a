quill_bench(bench_winport SOURCES bench_winport.cpp LIBS winport)
