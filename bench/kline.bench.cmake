# The K-line chart: a full-screen chart of 1,000 visible bars with its
# volume band, three indicator panes and the cursor repainted, a pushed
# quote merged and painted, and a one-bar cursor move.
quill_bench(bench_kline SOURCES bench_kline.cpp LIBS termmain_kline_view Qt6::Widgets)
