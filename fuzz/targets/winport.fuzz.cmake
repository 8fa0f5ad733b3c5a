# Fuzz targets of winport.
list(APPEND QUILL_FUZZERS ipc_request)
set(QUILL_FUZZ_ipc_request_SOURCES fuzz/targets/fuzz_ipc_request.cpp winport/ipc_wire.cpp)
