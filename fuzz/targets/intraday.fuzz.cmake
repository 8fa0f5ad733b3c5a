# Fuzz targets of the intraday windows: the corner page's state record.
list(APPEND QUILL_FUZZERS corner_state)
set(QUILL_FUZZ_corner_state_SOURCES
    fuzz/targets/fuzz_corner_state.cpp termmain/intraday/corner_page_state.cpp common/tlv.cpp)
set(QUILL_FUZZ_corner_state_INCLUDES ${QUILL_SOURCE_DIR}/termmain/intraday ${QUILL_SOURCE_DIR}/common)
# The walk over the intraday charts' and the real-time view's state records.
list(APPEND QUILL_FUZZERS intraday_state)
set(QUILL_FUZZ_intraday_state_SOURCES
    fuzz/targets/fuzz_intraday_state.cpp termmain/intraday/state_records.cpp)
set(QUILL_FUZZ_intraday_state_INCLUDES ${QUILL_SOURCE_DIR}/termmain/intraday ${QUILL_SOURCE_DIR}/common)
