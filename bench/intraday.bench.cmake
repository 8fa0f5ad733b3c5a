# The quote panels: the tick and snapshot lists repainted over a full day,
# a tick-by-tick push merged and shown, and the price-volume table.
quill_bench(bench_quote_panels SOURCES bench_quote_panels.cpp LIBS termmain_intraday Qt6::Widgets)
