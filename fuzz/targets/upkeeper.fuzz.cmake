# Fuzz targets of upkeeper.
list(APPEND QUILL_FUZZERS text_tables)
set(QUILL_FUZZ_text_tables_SOURCES fuzz/targets/fuzz_text_tables.cpp upkeeper/updater/text_tables.cpp)
set(QUILL_FUZZ_text_tables_INCLUDES ${QUILL_SOURCE_DIR}/upkeeper/updater)
