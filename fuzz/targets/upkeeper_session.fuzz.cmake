# Fuzz targets of the updater's session library: its Qt-free core alone.
list(APPEND QUILL_FUZZERS vantor_fragments vantor_login vantor_sign_data vantor_unpack vantor_sign_reply vantor_renewal vantor_sign_cache vantor_sign_list)
set(QUILL_VANTOR_FUZZ_INCLUDES ${QUILL_SOURCE_DIR}/upkeeper/session ${QUILL_SOURCE_DIR}/upkeeper/session/tests
    ${QUILL_SOURCE_DIR}/linklayer
    ${QUILL_SOURCE_DIR}/linklayer/include)
set(QUILL_VANTOR_PACKING upkeeper/session/vantor_packing.cpp upkeeper/session/vantor_packets.cpp
    common/lzo_block.cpp common/block_cipher.cpp common/md5.cpp common/gzip_member.cpp)
set(QUILL_FUZZ_vantor_fragments_SOURCES
    fuzz/targets/fuzz_vantor_fragments.cpp upkeeper/session/vantor_packet_socket.cpp ${QUILL_VANTOR_PACKING}
    linklayer/proxy_socket.cpp linklayer/proxy_negotiator.cpp linklayer/socks_negotiator.cpp
    linklayer/http_negotiator.cpp linklayer/ntlm_messages.cpp linklayer/ntlm_auth.cpp linklayer/ntlm_helper.cpp
    common/base64_coder.cpp common/random_source.cpp)
set(QUILL_FUZZ_vantor_fragments_INCLUDES ${QUILL_VANTOR_FUZZ_INCLUDES})
set(QUILL_FUZZ_vantor_fragments_LIBS nettle lzo2 z)
set(QUILL_FUZZ_vantor_login_SOURCES
    fuzz/targets/fuzz_vantor_login.cpp upkeeper/session/vantor_login.cpp ${QUILL_VANTOR_PACKING})
set(QUILL_FUZZ_vantor_login_INCLUDES ${QUILL_VANTOR_FUZZ_INCLUDES})
set(QUILL_FUZZ_vantor_login_LIBS lzo2 z)
set(QUILL_FUZZ_vantor_sign_data_SOURCES fuzz/targets/fuzz_vantor_sign_data.cpp upkeeper/session/sign_data.cpp)
set(QUILL_FUZZ_vantor_sign_data_INCLUDES ${QUILL_VANTOR_FUZZ_INCLUDES})
set(QUILL_FUZZ_vantor_unpack_SOURCES fuzz/targets/fuzz_vantor_unpack.cpp ${QUILL_VANTOR_PACKING})
set(QUILL_FUZZ_vantor_unpack_INCLUDES ${QUILL_VANTOR_FUZZ_INCLUDES})
set(QUILL_FUZZ_vantor_unpack_LIBS lzo2 z)
set(QUILL_FUZZ_vantor_sign_reply_SOURCES
    fuzz/targets/fuzz_vantor_sign_reply.cpp upkeeper/session/sign_data.cpp linklayer/sign_exchange.cpp
    linklayer/sign_message.cpp common/block_cipher.cpp common/md5.cpp)
set(QUILL_FUZZ_vantor_sign_reply_INCLUDES ${QUILL_VANTOR_FUZZ_INCLUDES})
set(QUILL_FUZZ_vantor_renewal_SOURCES
    fuzz/targets/fuzz_vantor_renewal.cpp linklayer/sign_message.cpp common/block_cipher.cpp common/md5.cpp)
set(QUILL_FUZZ_vantor_renewal_INCLUDES ${QUILL_VANTOR_FUZZ_INCLUDES})
set(QUILL_FUZZ_vantor_sign_cache_SOURCES
    fuzz/targets/fuzz_vantor_sign_cache.cpp upkeeper/session/sign_cache.cpp common/block_cipher.cpp common/md5.cpp)
set(QUILL_FUZZ_vantor_sign_cache_INCLUDES ${QUILL_VANTOR_FUZZ_INCLUDES})
set(QUILL_FUZZ_vantor_sign_list_SOURCES fuzz/targets/fuzz_vantor_sign_list.cpp upkeeper/session/sign_center_list.cpp)
set(QUILL_FUZZ_vantor_sign_list_INCLUDES ${QUILL_VANTOR_FUZZ_INCLUDES})
