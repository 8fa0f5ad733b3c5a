# The quote panels: the tick and snapshot lists repainted over a full day,
# a tick-by-tick push merged and shown, and the price-volume table.
quill_bench(bench_quote_panels SOURCES bench_quote_panels.cpp LIBS termmain_intraday Qt6::Widgets)
# The intraday charts: the minute line window, the line control's mouse
# move, and pushes to one and to nine charts of the real-time view.
quill_bench(bench_intraday SOURCES bench_intraday.cpp LIBS termmain_intraday Qt6::Widgets)
