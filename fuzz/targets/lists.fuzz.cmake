# Fuzz targets of the quote lists: the list view's saved state and the
# indicator notes file.
list(APPEND QUILL_FUZZERS slist_state indicator_notes)
set(QUILL_FUZZ_slist_state_SOURCES
    fuzz/targets/fuzz_slist_state.cpp termmain/lists/list_state.cpp winport/text_codec.cpp)
set(QUILL_FUZZ_slist_state_INCLUDES
    ${QUILL_SOURCE_DIR}/termmain/lists ${QUILL_SOURCE_DIR}/stkbase ${QUILL_SOURCE_DIR}/winport)
set(QUILL_FUZZ_indicator_notes_SOURCES
    fuzz/targets/fuzz_indicator_notes.cpp termmain/lists/indicator_notes.cpp winport/text_codec.cpp)
set(QUILL_FUZZ_indicator_notes_INCLUDES ${QUILL_SOURCE_DIR}/termmain/lists ${QUILL_SOURCE_DIR}/winport)
