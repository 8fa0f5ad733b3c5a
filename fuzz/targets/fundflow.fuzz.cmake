# Fuzz targets of the F10 view: the packet it is handed and its two cache
# files.
list(APPEND QUILL_FUZZERS f10_packet f10_cache)
set(QUILL_F10_FUZZ_SOURCES
    termmain/fundflow/f10_records.cpp common/f10_packet.cpp common/lzo_block.cpp common/gzip_member.cpp)
set(QUILL_FUZZ_f10_packet_SOURCES fuzz/targets/fuzz_f10_packet.cpp ${QUILL_F10_FUZZ_SOURCES})
set(QUILL_FUZZ_f10_packet_INCLUDES ${QUILL_SOURCE_DIR}/termmain/fundflow)
set(QUILL_FUZZ_f10_packet_LIBS lzo2 z)
set(QUILL_FUZZ_f10_cache_SOURCES fuzz/targets/fuzz_f10_cache.cpp ${QUILL_F10_FUZZ_SOURCES})
set(QUILL_FUZZ_f10_cache_INCLUDES ${QUILL_SOURCE_DIR}/termmain/fundflow)
set(QUILL_FUZZ_f10_cache_LIBS lzo2 z)
