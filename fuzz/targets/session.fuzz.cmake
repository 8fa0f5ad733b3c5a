# Fuzz targets of the terminal's session store: the static-data packet of
# the quote servers, the static-data cache file, the name-parser cache and
# the information-mine index file and the replay dialog's saved state.
list(APPEND QUILL_FUZZERS static_data_packet static_data_cache name_cache mine_index replay_state)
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
set(QUILL_FUZZ_replay_state_SOURCES
    fuzz/targets/fuzz_replay_state.cpp termmain/session/replay/replay_state.cpp common/tlv.cpp)
set(QUILL_FUZZ_replay_state_INCLUDES ${QUILL_SOURCE_DIR}/termmain/session/replay ${QUILL_SOURCE_DIR}/common)
