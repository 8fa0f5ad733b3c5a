# Fuzz targets of the K-line charts: the chart state record and the K-line
# view's saved state with its corner page's record.
list(APPEND QUILL_FUZZERS chart_state kline_view_record)
set(QUILL_FUZZ_chart_state_SOURCES
    fuzz/targets/fuzz_chart_state.cpp termmain/kline/chart_state_record.cpp common/tlv.cpp)
set(QUILL_FUZZ_chart_state_INCLUDES ${QUILL_SOURCE_DIR}/termmain/kline ${QUILL_SOURCE_DIR}/common)
set(QUILL_FUZZ_kline_view_record_SOURCES
    fuzz/targets/fuzz_kline_view_record.cpp termmain/kline/chart_state_record.cpp
    termmain/kline/kline_corner_codes.cpp termmain/intraday/corner_page_state.cpp common/tlv.cpp)
set(QUILL_FUZZ_kline_view_record_INCLUDES ${QUILL_SOURCE_DIR}/termmain/kline ${QUILL_SOURCE_DIR}/termmain/intraday
    ${QUILL_SOURCE_DIR}/common)
