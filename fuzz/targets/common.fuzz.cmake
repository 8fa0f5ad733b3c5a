# Fuzz targets of common.
list(APPEND QUILL_FUZZERS gzip_decompress base64_decode lzo_block)
set(QUILL_FUZZ_gzip_decompress_SOURCES fuzz/targets/fuzz_gzip_decompress.cpp common/gzip_member.cpp)
set(QUILL_FUZZ_gzip_decompress_LIBS z)
set(QUILL_FUZZ_base64_decode_SOURCES fuzz/targets/fuzz_base64_decode.cpp common/base64_coder.cpp)
set(QUILL_FUZZ_lzo_block_SOURCES fuzz/targets/fuzz_lzo_block.cpp common/lzo_block.cpp)
set(QUILL_FUZZ_lzo_block_LIBS lzo2)
