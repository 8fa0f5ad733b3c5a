# Fuzz targets of the quote lists: the list view's saved state.
list(APPEND QUILL_FUZZERS slist_state)
set(QUILL_FUZZ_slist_state_SOURCES
    fuzz/targets/fuzz_slist_state.cpp termmain/lists/list_state.cpp winport/text_codec.cpp)
set(QUILL_FUZZ_slist_state_INCLUDES
    ${QUILL_SOURCE_DIR}/termmain/lists ${QUILL_SOURCE_DIR}/stkbase ${QUILL_SOURCE_DIR}/winport)
