# Fuzz targets of the terminal's session store: the static-data packet of
# the quote servers, the static-data cache file, the name-parser cache and
# the information-mine index file.
list(APPEND QUILL_FUZZERS static_data_packet static_data_cache name_cache mine_index)
set(QUILL_SESSION_FUZZ_INCLUDES ${QUILL_SOURCE_DIR}/termmain/session ${QUILL_SOURCE_DIR}/stkbase)
set(QUILL_FUZZ_static_data_packet_SOURCES
    fuzz/targets/fuzz_static_data_packet.cpp termmain/session/static_data.cpp common/string_printf.cpp)
set(QUILL_FUZZ_static_data_packet_INCLUDES ${QUILL_SESSION_FUZZ_INCLUDES})
set(QUILL_FUZZ_static_data_cache_SOURCES
    fuzz/targets/fuzz_static_data_cache.cpp termmain/session/static_data.cpp common/string_printf.cpp)
set(QUILL_FUZZ_static_data_cache_INCLUDES ${QUILL_SESSION_FUZZ_INCLUDES})
set(QUILL_FUZZ_name_cache_SOURCES
    fuzz/targets/fuzz_name_cache.cpp termmain/session/stk_name_parser.cpp stkbase/sp_string.cpp
    stkbase/atomic_file.cpp)
set(QUILL_FUZZ_name_cache_INCLUDES ${QUILL_SESSION_FUZZ_INCLUDES})
set(QUILL_FUZZ_mine_index_SOURCES fuzz/targets/fuzz_mine_index.cpp termmain/session/mine_records.cpp)
set(QUILL_FUZZ_mine_index_INCLUDES ${QUILL_SESSION_FUZZ_INCLUDES})
