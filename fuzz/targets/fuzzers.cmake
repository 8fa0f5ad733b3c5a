# Every fuzz target: its name and its sources (relative to the source root).
# Shared by the fuzz project and the main tree, which runs them under CTest.
set(QUILL_FUZZERS
    gzip_decompress
    base64_decode
    ipc_request
)
set(QUILL_FUZZ_gzip_decompress_SOURCES fuzz/targets/fuzz_gzip_decompress.cpp common/gzip_member.cpp)
set(QUILL_FUZZ_gzip_decompress_LIBS z)
set(QUILL_FUZZ_base64_decode_SOURCES fuzz/targets/fuzz_base64_decode.cpp common/base64_coder.cpp)
set(QUILL_FUZZ_ipc_request_SOURCES fuzz/targets/fuzz_ipc_request.cpp winport/ipc_wire.cpp)
