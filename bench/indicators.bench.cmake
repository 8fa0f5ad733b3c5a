# The system's own indicators: each pane's drawing over 1,000 visible bars
# of a 1000 x 200 pane, the chip-cost series of 4,000 days and of ten days
# of 1-minute bars, and a paint of the chip window.
quill_bench(bench_indicators SOURCES bench_indicators.cpp
    LIBS termmain_indicators quotenet_test_doubles Qt6::Widgets)
target_include_directories(bench_indicators PRIVATE ${CMAKE_SOURCE_DIR}/termmain/indicators/tests
    ${CMAKE_SOURCE_DIR}/common/ui/tests)
