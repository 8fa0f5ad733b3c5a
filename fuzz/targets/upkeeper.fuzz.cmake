# Fuzz targets of upkeeper.
list(APPEND QUILL_FUZZERS text_tables)
set(QUILL_FUZZ_text_tables_SOURCES fuzz/targets/fuzz_text_tables.cpp upkeeper/updater/text_tables.cpp)
set(QUILL_FUZZ_text_tables_INCLUDES ${QUILL_SOURCE_DIR}/upkeeper/updater)
list(APPEND QUILL_FUZZERS update_records)
set(QUILL_FUZZ_update_records_SOURCES fuzz/targets/fuzz_update_records.cpp upkeeper/updater/update_records.cpp
    upkeeper/updater/update_package.cpp upkeeper/updater/self_update_records.cpp common/md5.cpp)
set(QUILL_FUZZ_update_records_INCLUDES ${QUILL_SOURCE_DIR}/upkeeper/updater ${QUILL_SOURCE_DIR}/common)
