# Fuzz targets of quotenet: the log-in reply tables, the MktData blocks and
# the assembly of reply parts, on the protocol and codec sources alone.
list(APPEND QUILL_FUZZERS login_reply mktdata_blocks reply_parts)
set(QUILL_QUOTENET_FUZZ_INCLUDES
    ${QUILL_SOURCE_DIR}/quotenet/protocol ${QUILL_SOURCE_DIR}/quotenet/include ${QUILL_SOURCE_DIR}/quotenet/codec)
set(QUILL_QUOTENET_PROTOCOL_SOURCES
    quotenet/protocol/quote_packets.cpp quotenet/protocol/reply_packets.cpp quotenet/protocol/reply_assembler.cpp
    quotenet/codec/bit_stream.cpp quotenet/codec/value_coding.cpp quotenet/codec/item_coding.cpp
    common/diag.cpp)
set(QUILL_QUOTENET_CODEC_SOURCES
    quotenet/codec/quote_codecs.cpp quotenet/codec/series_codecs.cpp quotenet/codec/queue_codecs.cpp
    quotenet/codec/flow_codecs.cpp quotenet/codec/record_decoder.cpp common/market_time.cpp)
set(QUILL_FUZZ_login_reply_SOURCES fuzz/targets/fuzz_login_reply.cpp ${QUILL_QUOTENET_PROTOCOL_SOURCES})
set(QUILL_FUZZ_login_reply_INCLUDES ${QUILL_QUOTENET_FUZZ_INCLUDES})
set(QUILL_FUZZ_mktdata_blocks_SOURCES
    fuzz/targets/fuzz_mktdata_blocks.cpp ${QUILL_QUOTENET_PROTOCOL_SOURCES} common/md5.cpp)
set(QUILL_FUZZ_mktdata_blocks_INCLUDES ${QUILL_QUOTENET_FUZZ_INCLUDES})
set(QUILL_FUZZ_reply_parts_SOURCES
    fuzz/targets/fuzz_reply_parts.cpp ${QUILL_QUOTENET_PROTOCOL_SOURCES} ${QUILL_QUOTENET_CODEC_SOURCES})
set(QUILL_FUZZ_reply_parts_INCLUDES ${QUILL_QUOTENET_FUZZ_INCLUDES})
