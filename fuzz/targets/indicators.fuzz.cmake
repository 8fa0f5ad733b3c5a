# Fuzz targets of the system's own indicators: their blocks in the chart's
# saved state.
list(APPEND QUILL_FUZZERS indicator_state)
set(QUILL_FUZZ_indicator_state_SOURCES
    fuzz/targets/fuzz_indicator_state.cpp termmain/indicators/indicator_state.cpp common/tlv.cpp)
set(QUILL_FUZZ_indicator_state_INCLUDES ${QUILL_SOURCE_DIR}/termmain/indicators ${QUILL_SOURCE_DIR}/common)
