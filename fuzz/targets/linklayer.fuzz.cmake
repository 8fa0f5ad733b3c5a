# Fuzz targets of linklayer.
list(APPEND QUILL_FUZZERS packet_cutter sign_reply proxy_reply ntlm_challenge)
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
    linklayer/http_negotiator.cpp linklayer/ntlm_messages.cpp linklayer/ntlm_auth.cpp linklayer/ntlm_helper.cpp
    common/base64_coder.cpp common/random_source.cpp)
set(QUILL_FUZZ_proxy_reply_INCLUDES ${QUILL_LINKLAYER_FUZZ_INCLUDES})
set(QUILL_FUZZ_proxy_reply_LIBS nettle)
set(QUILL_FUZZ_ntlm_challenge_SOURCES fuzz/targets/fuzz_ntlm_challenge.cpp linklayer/ntlm_messages.cpp)
set(QUILL_FUZZ_ntlm_challenge_INCLUDES ${QUILL_LINKLAYER_FUZZ_INCLUDES})
