# Fuzz targets of the K-line charts: the chart state record, the K-line
# view's saved state with its corner page's record, the drawing lines'
# sub-record of the chart state and their files' name records.
list(APPEND QUILL_FUZZERS chart_state kline_view_record line_blob line_file)
set(QUILL_FUZZ_chart_state_SOURCES
    fuzz/targets/fuzz_chart_state.cpp termmain/kline/chart_state_record.cpp common/tlv.cpp)
set(QUILL_FUZZ_chart_state_INCLUDES ${QUILL_SOURCE_DIR}/termmain/kline ${QUILL_SOURCE_DIR}/common)
set(QUILL_FUZZ_kline_view_record_SOURCES
    fuzz/targets/fuzz_kline_view_record.cpp termmain/kline/chart_state_record.cpp
    termmain/kline/kline_corner_codes.cpp termmain/intraday/corner_page_state.cpp common/tlv.cpp)
set(QUILL_FUZZ_kline_view_record_INCLUDES ${QUILL_SOURCE_DIR}/termmain/kline ${QUILL_SOURCE_DIR}/termmain/intraday
    ${QUILL_SOURCE_DIR}/common)
set(QUILL_FUZZ_line_blob_SOURCES
    fuzz/targets/fuzz_line_blob.cpp termmain/kline/draw_line_records.cpp winport/text_codec.cpp)
set(QUILL_FUZZ_line_blob_INCLUDES ${QUILL_SOURCE_DIR}/termmain/kline ${QUILL_SOURCE_DIR}/winport)
set(QUILL_FUZZ_line_file_SOURCES
    fuzz/targets/fuzz_line_file.cpp termmain/kline/draw_line_records.cpp tools/drawtools/line_data.cpp
    winport/text_codec.cpp)
set(QUILL_FUZZ_line_file_INCLUDES ${QUILL_SOURCE_DIR}/termmain/kline ${QUILL_SOURCE_DIR}/tools/drawtools
    ${QUILL_SOURCE_DIR}/winport ${QUILL_SOURCE_DIR}/common)
