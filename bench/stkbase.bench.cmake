quill_bench(bench_tech_indicators SOURCES bench_tech_indicators.cpp LIBS stkbase common)
quill_bench(bench_stkbase SOURCES bench_stkbase.cpp LIBS stkbase common)
