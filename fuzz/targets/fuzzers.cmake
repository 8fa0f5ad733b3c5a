# Every fuzz target: its name and its sources (relative to the source root).
# Shared by the fuzz project and the main tree, which runs them under CTest.
set(QUILL_FUZZERS
    gzip_decompress
    base64_decode
    packet_cutter
    sign_reply
    proxy_reply
    ntlm_challenge
    tech_param_block
)
set(QUILL_FUZZ_gzip_decompress_SOURCES fuzz/targets/fuzz_gzip_decompress.cpp common/gzip_member.cpp)
set(QUILL_FUZZ_gzip_decompress_LIBS z)
set(QUILL_FUZZ_base64_decode_SOURCES fuzz/targets/fuzz_base64_decode.cpp common/base64_coder.cpp)

set(QUILL_LINKLAYER_FUZZ_INCLUDES ${QUILL_SOURCE_DIR}/linklayer ${QUILL_SOURCE_DIR}/linklayer/include)
set(QUILL_FUZZ_packet_cutter_SOURCES
    fuzz/targets/fuzz_packet_cutter.cpp linklayer/packet_cutter.cpp linklayer/byte_buffer.cpp)
set(QUILL_FUZZ_packet_cutter_INCLUDES ${QUILL_LINKLAYER_FUZZ_INCLUDES})
set(QUILL_FUZZ_sign_reply_SOURCES
    fuzz/targets/fuzz_sign_reply.cpp linklayer/sign_exchange.cpp linklayer/sign_message.cpp
    common/block_cipher.cpp common/md5.cpp)
set(QUILL_FUZZ_sign_reply_INCLUDES ${QUILL_LINKLAYER_FUZZ_INCLUDES})
set(QUILL_FUZZ_proxy_reply_SOURCES
    fuzz/targets/fuzz_proxy_reply.cpp linklayer/proxy_negotiator.cpp linklayer/socks_negotiator.cpp
    linklayer/http_negotiator.cpp linklayer/ntlm_messages.cpp linklayer/ntlm_auth.cpp
    common/base64_coder.cpp common/random_source.cpp)
set(QUILL_FUZZ_proxy_reply_INCLUDES ${QUILL_LINKLAYER_FUZZ_INCLUDES})
set(QUILL_FUZZ_proxy_reply_LIBS nettle)
set(QUILL_FUZZ_ntlm_challenge_SOURCES fuzz/targets/fuzz_ntlm_challenge.cpp linklayer/ntlm_messages.cpp)
set(QUILL_FUZZ_ntlm_challenge_INCLUDES ${QUILL_LINKLAYER_FUZZ_INCLUDES})

# stkbase: the indicator parameter blocks of the chart state and the
# parameter set's profile form.
set(QUILL_FUZZ_tech_param_block_SOURCES
    fuzz/targets/fuzz_tech_param_block.cpp
    stkbase/tech/tech_base.cpp stkbase/tech/tech_chip.cpp stkbase/tech/tech_energy.cpp
    stkbase/tech/tech_kernels.cpp stkbase/tech/tech_param_blocks.cpp
    stkbase/tech/tech_parameters.cpp stkbase/tech/tech_records.cpp stkbase/tech/tech_swing.cpp
    stkbase/tech/tech_trend.cpp stkbase/kdata.cpp stkbase/drtq_data.cpp stkbase/sp_time.cpp
    common/tlv.cpp common/diag.cpp common/packet_records.cpp common/market_time.cpp)
set(QUILL_FUZZ_tech_param_block_INCLUDES ${QUILL_SOURCE_DIR}/stkbase ${QUILL_SOURCE_DIR}/stkbase/tech)
